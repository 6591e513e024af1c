// image and inspect: the configuration image bank.bin.

#include "cli/CliContext.h"
#include "cli/ImageReportText.h"
#include "cli/PlantStates.h"

#include "common/RegularFile.h"
#include "image/ImageInspect.h"
#include "localisation/TextIds.h"
#include "steps/DeviceImageUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmarix::cli {

namespace {

// Builds a configuration's image file and decodes an existing one. runImage opens the project,
// makes sure its settings file is there, settles the target path and leaves building and writing
// to context.writeImage. runInspect works on a file alone, without a project: it reads a bounded
// number of bytes, has them decoded into a report and prints that as text or JSON. Both turn a
// failure into an exit code, so scripts can rely on it.
const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                QStringLiteral("where to write the image"), QStringLiteral("FILE"));
const QCommandLineOption force(QStringLiteral("force"),
                               QStringLiteral("replace an existing FILE, and build even from "
                                              "values the Set Communication dialog refuses"));
const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("print JSON"));

ExitCode runImage(CliContext& context, const QCommandLineParser& parser) {
    if (const std::optional<ExitCode> stop = context.openProjectArgument(parser))
        return *stop;
    // The window's step 4 builds from the defaults with its notice; a command line run would
    // pass an image of nothing but defaults for a configuration's own.
    if (const QFileInfo parGen(context.state.File_ParGen());
        !parGen.exists() && !parGen.isSymLink()) {
        // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
        // Only a path with nothing at all counts as missing settings; a broken link goes on to
        // writeImage.
        context.err << messageOf(Status::refusal(text::ParGenMissing), context.state.Lang_Strings)
                    << Qt::endl;
        return context.refuse(QStringLiteral("Nothing was built: give it its settings first "
                                             "(set %1 ...).")
                                  .arg(context.state.Project_Name));
    }
    const QString path =
        parser.isSet(output) ? parser.value(output) : bankBinPath(context.state.Project_Dir());
    // A file the user names may be anything of theirs; bank.bin is the image's own.
    const QFileInfo target(path);
    // The overwrite check applies only to a path given with -o; the default bank.bin is replaced
    // without asking. A dangling link counts as existing too, although exists() alone would say
    // no.
    if (parser.isSet(output) && !parser.isSet(force) && (target.exists() || target.isSymLink()))
        return context.refuse(context.state.Lang_Strings.text(text::GsdOverwrite) +
                              QStringLiteral(" (use --force)"));
    // The same --force that skipped the check above is passed on, where it lets values be built
    // that the dialog would refuse.
    if (const std::optional<ExitCode> stop = context.writeImage(path, parser.isSet(force)))
        return *stop;
    // The path is printed only after a successful write, so a script can take this output as the
    // file to use.
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return ExitCode::Success;
}

ExitCode runInspect(CliContext& context, const QCommandLineParser& parser) {
    QFile file;
    if (const Status opened = openRegularFile(file, parser.positionalArguments().front());
        !opened.ok())
        return context.refuse(opened);
    // Nothing valid is longer than an image; read one byte more to tell a longer file.
    const QByteArray bytes = file.read(Image_Size + 1);
    ImageReport report = inspectImage(bytes);
    // The report saw at most Image_Size + 1 bytes, so the real length is put in here. A 5000-byte
    // file is read as 2049 bytes and still reported as 5000.
    report.length = file.size();
    // Both conditions have to hold: the bytes read had the right length, and so does the whole
    // file. A short read therefore stays wrong even if the size on disk fits.
    report.lengthOk = report.lengthOk && file.size() == Image_Size;
    if (parser.isSet(json))
        printJsonLine(context.out, imageReportJson(report)); // one object, one line
    else
        printImageReport(context.out, report);
    // Only length and checksum decide the exit code; fixed fields that differ from their reset
    // values are shown but do not fail the command.
    return report.lengthOk && report.checksumOk ? ExitCode::Success : ExitCode::Refused;
}

} // namespace

std::vector<Command> imageCommands() {
    return {
        {QStringLiteral("image"),
         QStringLiteral("NAME [-o FILE] [--force]"),
         QStringLiteral("build the configuration image (bank.bin)"),
         QStringLiteral(
             "Builds the 2048-byte configuration image of NAME from its ParGen.xml and writes it "
             "to\nFILE, or to the configuration's bin/bank.bin. Without --force an existing "
             "FILE is kept."),
         {{QStringLiteral("NAME"), QStringLiteral("the configuration")}},
         1,
         1,
         {output, force},
         runImage},
        {QStringLiteral("inspect"),
         QStringLiteral("FILE [--json]"),
         QStringLiteral("decode a configuration image"),
         QStringLiteral("Decodes a configuration image: length, checksums, the settable fields and "
                        "any fixed field\nthat differs from its reset value. Exit code 1 when the "
                        "length or checksum is wrong."),
         {{QStringLiteral("FILE"), QStringLiteral("the image, for example bank.bin")}},
         1,
         1,
         {json},
         runInspect},
    };
}

} // namespace velmarix::cli
