// gsd: the PROFIBUS device description of a configuration.

#include "Commands.h"

#include "gsd/GsdWriter.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenFile.h"

#include <QDir>
#include <QFileInfo>

namespace velmarix::cli {

int runGsd(CliContext& context, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the GSD file of NAME for its two byte counts. \".gsd\" is appended unless FILE\n"
        "ends so already. Without --force an existing file is kept, and values the Set\n"
        "Communication dialog refuses stop it."));
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("the configuration"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the GSD file to write"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("overwrite an existing file, and write even "
                                                  "from values the dialog refuses"));
    parser.addOptions({output, force});
    int code = Success;
    if (!context.parse(parser, QStringLiteral("gsd"), arguments, code))
        return code;
    if (!parser.isSet(output))
        return context.usage(QStringLiteral("gsd needs -o FILE"));
    if (const std::optional<int> stop = context.openProjectArgument(parser, QStringLiteral("gsd")))
        return *stop;

    const GsdLengthsRead read = readParGenForGsd(context.state.File_ParGen);
    if (!read.fileExists)
        return context.refuse(text::GsdNeedsParGen);
    if (!read.status.ok())
        return context.refuse(read.status.error());
    if (const std::optional<int> stop = context.checkParGenBeforeBuild(parser.isSet(force)))
        return *stop;

    const QString path = gsdFileName(parser.value(output));
    if (QFileInfo::exists(path) && !parser.isSet(force))
        return context.refuse(context.state.Lang_Strings.text(text::GsdOverwrite) +
                              QStringLiteral(" (use --force)"));
    const Status written =
        Write_GSD_File(path, read.lengths.inputLength, read.lengths.outputLength);
    if (!written.ok())
        return context.refuse(written.error());
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return Success;
}

} // namespace velmarix::cli
