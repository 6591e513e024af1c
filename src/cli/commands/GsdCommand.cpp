// gsd: the PROFIBUS device description of a configuration.

#include "Commands.h"

#include "localisation/TextIds.h"
#include "steps/GsdFileStep.h"

#include <QDir>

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

    const Result<GsdFileStep> step = GsdFileStep::prepare(context.state.File_ParGen);
    if (!step.ok())
        return context.refuse(step.status());
    if (const std::optional<int> stop = context.checkParGenBeforeBuild(parser.isSet(force)))
        return *stop;

    const bool replace = parser.isSet(force);
    const Result<QString> written =
        step->write(parser.value(output), [replace] { return replace; });
    if (!written.ok() && written.status().textNumber() == text::GsdOverwrite)
        return context.refuse(context.state.Lang_Strings.text(text::GsdOverwrite) +
                              QStringLiteral(" (use --force)"));
    if (!written.ok())
        return context.refuse(written.status());
    const QString& path = written.value();
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return Success;
}

} // namespace velmarix::cli
