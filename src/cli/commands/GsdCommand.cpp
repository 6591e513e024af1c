// gsd: the PROFIBUS device description of a configuration.

#include "cli/CliContext.h"
#include "fleet/RecordedWrites.h"
#include "localisation/TextIds.h"
#include "steps/GsdFileStep.h"

#include <QDir>

namespace velmarix::cli {

namespace {

const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                QStringLiteral("the GSD file to write"), QStringLiteral("FILE"));
// One switch lifts two separate barriers: the check of the values and the protection of an
// existing file.
const QCommandLineOption force(QStringLiteral("force"),
                               QStringLiteral("overwrite an existing file, and write even from "
                                              "values the dialog refuses"));

ExitCode runGsd(CliContext& context, const QCommandLineParser& parser) {
    // Tested by hand because QCommandLineParser has no notion of a required option.
    if (!parser.isSet(output))
        return context.usage(QStringLiteral("gsd needs -o FILE"));
    if (const std::optional<ExitCode> stop = context.openProjectArgument(parser))
        return *stop;

    // Needs the project opened above, since File_ParGen() is taken from the state. A failure here
    // is reported before the values are checked, and --force does not get past it.
    const Result<GsdFileStep> step = GsdFileStep::prepare(context.state.File_ParGen());
    if (!step.ok())
        return context.refuse(step.status());
    if (const std::optional<ExitCode> stop = context.checkParGenBeforeBuild(parser.isSet(force)))
        return *stop;

    const bool replace = parser.isSet(force);
    const QString name = parser.positionalArguments().front();
    const fleet::WriteRecorder recorder{context.state.Dir_Data, QStringLiteral("velmarix-cli"),
                                        context.state.Lang_Strings};
    // The step asks through callbacks: the first answers whether an existing file may be replaced,
    // here fixed by --force as nobody is asked; the second receives the final path and text and
    // wraps the write in a record.
    const Result<QString> written = step->write(
        parser.value(output), [replace] { return replace; },
        [&](const QString& path, const QByteArray& text, const std::function<Status()>& write) {
            // The first list, for configurations, is empty: this command writes a GSD file and
            // nothing else.
            return recorder.recordThenWrite(
                {{}, {fleet::gsdWriteOf(name, path, text, step->lengths())}}, write);
        });
    // Singled out from other failures only to add the hint, as this is the one that --force can
    // overcome.
    if (!written.ok() && written.status().textNumber() == text::GsdOverwrite)
        return context.refuse(context.state.Lang_Strings.text(text::GsdOverwrite) +
                              QStringLiteral(" (use --force)"));
    if (!written.ok())
        return context.refuse(written.status());
    // Taken from the step, not from the option, because the ending may have been added: "-o plant"
    // prints plant.gsd.
    const QString& path = written.value();
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return ExitCode::Success;
}

} // namespace

std::vector<Command> gsdCommands() {
    return {{QStringLiteral("gsd"),
             QStringLiteral("NAME -o FILE"),
             QStringLiteral("write the PROFIBUS GSD file"),
             QStringLiteral("Writes the GSD file of NAME for its two byte counts. \".gsd\" is "
                            "appended unless FILE\nends so already. Without --force an existing "
                            "file is kept, and values the Set\nCommunication dialog refuses stop "
                            "it."),
             {{QStringLiteral("NAME"), QStringLiteral("the configuration")}},
             1,
             1,
             {output, force},
             runGsd}};
}

} // namespace velmarix::cli
