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
        "ends so already; an existing file is kept unless --force is given."));
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("the configuration"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the GSD file to write"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("overwrite an existing file"));
    parser.addOptions({output, force});
    int code = Success;
    if (!context.parse(parser, QStringLiteral("gsd"), arguments, code))
        return code;
    if (parser.positionalArguments().size() != 1)
        return context.usage(QStringLiteral("gsd takes exactly one NAME"));
    if (!parser.isSet(output))
        return context.usage(QStringLiteral("gsd needs -o FILE"));
    if (!context.openProject(parser.positionalArguments().front()))
        return context.refuse(QString::fromLatin1(ProjectNotValid));

    if (!QFileInfo::exists(context.state.File_ParGen))
        return context.refuse(text::GsdNeedsParGen);
    ParGenDocument doc;
    const Status loaded = doc.load(context.state.File_ParGen);
    if (!loaded.ok())
        return context.refuse(loaded.error());
    const GsdLengths lengths = gsdLengthsFrom(doc);

    const QString path = gsdFileName(parser.value(output));
    if (QFileInfo::exists(path) && !parser.isSet(force))
        return context.refuse(context.state.Lang_Strings.text(text::GsdOverwrite) +
                              QStringLiteral(" (use --force)"));
    // The converter's "Number Byte Out" is the master's input, its "Number Byte IN" the output.
    const Status written = Write_GSD_File(path, lengths.bytesOut, lengths.bytesIn);
    if (!written.ok())
        return context.refuse(written.error());
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return Success;
}

} // namespace velmarix::cli
