// ping, update: reaching the converter on the network.

#include "cli/CliContext.h"
#include "cli/UpdateChoices.h"
#include "devicelink/UpdaterCall.h"
#include "image/DeviceImage.h"
#include "platform/Pinger.h"
#include "platform/ProgramRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace velmarix::cli {

namespace {

const QCommandLineOption force(QStringLiteral("force"),
                               QStringLiteral("send even a configuration without ParGen.xml, "
                                              "with values that read as defaults or that the "
                                              "dialog refuses"));

// The dialog's sequence, waiting for its end; prints the result line as the dialog shows it.
bool deviceAnswers(CliContext& context, const QString& address) {
    QString noSocket;
    const PingResult result = platform::pingAddress(
        address, [&noSocket] { return platform::openSystemPingerTelling(noSocket); }, PingLimits{});
    const QString line = context.state.Lang_Strings.text(resultText(result));
    if (result == PingResult::DeviceFound)
        context.out << line << Qt::endl;
    else
        context.err << line << Qt::endl;
    // The dialog's line blames the address; the address may be fine and the socket refused.
    if (result == PingResult::AddressError && !noSocket.isEmpty())
        context.err << "velmarix-cli: " << noSocket << Qt::endl;
    return result == PingResult::DeviceFound;
}

ExitCode runPing(CliContext& context, const QCommandLineParser& parser) {
    return deviceAnswers(context, parser.positionalArguments().front()) ? ExitCode::Success
                                                                        : ExitCode::Refused;
}

ExitCode runUpdate(CliContext& context, const QCommandLineParser& parser) {
    if (const std::optional<ExitCode> stop = context.openProjectArgument(parser))
        return *stop;
    if (const std::optional<ExitCode> stop =
            context.writeImageToSend(bankBinPath(context.state.Project_Dir()), parser.isSet(force)))
        return *stop;

    const QString address = parser.positionalArguments().at(1);
    if (!deviceAnswers(context, address))
        return ExitCode::Refused;

    const UpdateOptions options = updateChoicesFrom(parser);
    // The updater is a program beside this one; --root names only where the data lives.
    const UpdaterCall call =
        updaterCall(QCoreApplication::applicationDirPath(), context.state.Dir_Master,
                    context.state.Project_Dir(), address, options, context.state.Dir_Data);
    // The same nine parameters as from the dialog, behind the switch that keeps the updater
    // on this terminal instead of opening its window.
    context.out.flush();
    context.err.flush();
    // In our process group: a Ctrl-C ends the transfer too, not only this tool.
    std::optional<platform::ProgramRunner> updater = platform::ProgramRunner::startInOurGroup(
        call.program, QStringList{QStringLiteral("--headless")} + call.options + call.arguments);
    if (!updater)
        return context.refuse(QStringLiteral("The updater cannot be started: %1")
                                  .arg(QDir::toNativeSeparators(call.program)));
    while (!updater->hasEnded())
        QThread::msleep(20);
    // The updater's own code: 0 done, 1 a failed transfer or compare, 2 wrong parameters.
    const std::optional<int> code = updater->exitCode();
    if (code && *code >= 0 && *code <= 2)
        return static_cast<ExitCode>(*code);
    return ExitCode::Refused;
}

} // namespace

std::vector<Command> deviceCommands() {
    return {
        {QStringLiteral("ping"),
         QStringLiteral("ADDRESS"),
         QStringLiteral("check that the converter answers at ADDRESS"),
         QStringLiteral("Pings ADDRESS as the Update Device dialog does: until two requests are "
                        "answered or\nten seconds have passed. Prints the dialog's result line; "
                        "exit code 0 when the\nlast request was answered, 1 when not or when "
                        "ADDRESS is no usable address."),
         {{QStringLiteral("ADDRESS"), QStringLiteral("an IPv4 address or a host name")}},
         1,
         1,
         {},
         runPing},
        {QStringLiteral("update"),
         QStringLiteral("NAME ADDRESS [options]"),
         QStringLiteral("send a configuration to the converter at ADDRESS"),
         QStringLiteral("Builds bank.bin of NAME, pings ADDRESS and, when the converter answers, "
                        "runs the\nupdater TCP_40853_Update beside this program with the "
                        "parameters the Update\nDevice dialog gives it, and waits for it. The exit "
                        "code is the updater's (0 when\neverything was sent and read back "
                        "equal), 1 when the converter does not answer.\nA configuration without "
                        "ParGen.xml, with values that read as defaults or that\nthe dialog "
                        "refuses is not sent, unless --force."),
         {{QStringLiteral("NAME"), QStringLiteral("the configuration")},
          {QStringLiteral("ADDRESS"), QStringLiteral("where the converter answers now")}},
         2,
         2,
         updateChoiceOptions() + QList<QCommandLineOption>{force},
         runUpdate},
    };
}

} // namespace velmarix::cli
