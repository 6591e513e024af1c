// version-check: the configurator's check for a newer version, against any server.

#include "cli/CliContext.h"
#include "localisation/TextIds.h"
#include "platform/HttpGet.h"
#include "versioncheck/VersionCheck.h"

#include <QUrl>

namespace velmarix::cli {

namespace {

// The description is built during static initialisation, so defaultUpdateServer() runs before main
// and must not depend on anything set up there.
const QCommandLineOption
    server(QStringLiteral("server"),
           QStringLiteral("the update server (default: %1)").arg(defaultUpdateServer()),
           QStringLiteral("http://HOST[:PORT]"));

ExitCode runVersionCheck(CliContext& context, const QCommandLineParser& parser) {
    const QString base = parser.isSet(server) ? parser.value(server) : defaultUpdateServer();
    // The parsed URL serves only for the check; the text as given is what goes to the request. A
    // host with a port and a lone trailing slash passes, while https, a path such as /v2, a user
    // name, a query or a fragment is refused.
    const QUrl url(base);
    // Only a plain http address of a host: the fixed path and query are ours to append.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment())
        return context.usage(
            QStringLiteral("--server takes http://HOST[:PORT], not \"%1\"").arg(base));
    // The answer is a plain yes or no, so a server that cannot be reached looks the same as one
    // with nothing newer.
    const bool newer = platform::askForNewerVersion(base);
    context.out << context.state.Lang_Strings.text(newer ? text::NewVersionAvailable
                                                         : text::NoUpdateAvailable)
                << Qt::endl;
    return newer ? ExitCode::Success : ExitCode::Refused;
}

} // namespace

// Both counts are 0 because the server comes as an option, not as a positional argument.
std::vector<Command> versionCommands() {
    return {
        {QStringLiteral("version-check"),
         QStringLiteral("[--server URL]"),
         QStringLiteral("ask the update server for a newer version"),
         QStringLiteral("Asks the update server, as the configurator does, whether a version "
                        "newer than ours\nexists, and prints the answer in the active language. "
                        "Exit code 0 when one exists,\n1 when not (every failure included)."),
         {},
         0,
         0,
         {server},
         runVersionCheck}};
}

} // namespace velmarix::cli
