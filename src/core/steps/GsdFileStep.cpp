/*
 * Makes a GSD file from a configuration's byte counts. prepare reads the counts once and write
 * works from that copy, so a later change to the settings file needs a new prepare.
 */
#include "steps/GsdFileStep.h"

#include "gsd/GsdWriter.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenFile.h"

#include <QFileInfo>

namespace velmarix {

Result<GsdFileStep> GsdFileStep::prepare(const QString& fileParGen) {
    const Result<GsdLengths> lengths = readParGenForGsd(fileParGen);
    if (!lengths.ok())
        return lengths.status();
    return GsdFileStep(lengths.value());
}

Result<QString> GsdFileStep::write(const QString& chosen,
                                   const std::function<bool()>& replaceExisting,
                                   const Record& record) const {
    const QString path = gsdFileName(chosen);
    // The question is put only when the file exists, so a new path never calls replaceExisting.
    if (QFileInfo::exists(path) && !replaceExisting())
        return Status::refusal(text::GsdOverwrite);
    // Captures by reference: record must run this before it returns and must not keep it.
    const auto writeFile = [&] {
        return Write_GSD_File(path, lengths_.inputLength, lengths_.outputLength);
    };
    // Counts no GSD file can hold are refused by the writer before anything is recorded.
    const bool fits = gsdLengthsFit(lengths_.inputLength, lengths_.outputLength);
    // Without a record, or with counts that do not fit, the writer is called directly and its
    // status is the result.
    const Status written =
        record && fits
            ? record(path, buildGsdText(lengths_.inputLength, lengths_.outputLength), writeFile)
            : writeFile();
    if (!written.ok())
        return written;
    return path;
}

} // namespace velmarix
