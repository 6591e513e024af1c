/*
 * Turns four "no-" switches of the command line into an UpdateOptions value. The option objects
 * handed out for registration are the ones later asked for by isSet, so a parser must know
 * updateChoiceOptions() and have parsed before updateChoicesFrom reads it.
 */
#include "cli/UpdateChoices.h"

namespace velmarix::cli {

namespace {

const QCommandLineOption noFirmware(QStringLiteral("no-firmware"),
                                    QStringLiteral("do not send the firmware"));
const QCommandLineOption noReadFirmware(QStringLiteral("no-read-firmware"),
                                        QStringLiteral("do not read the firmware back"));
const QCommandLineOption noProject(QStringLiteral("no-project"),
                                   QStringLiteral("do not send the configuration image"));
const QCommandLineOption noReadProject(QStringLiteral("no-read-project"),
                                       QStringLiteral("do not read the configuration image back"));

} // namespace

QList<QCommandLineOption> updateChoiceOptions() {
    return {noFirmware, noReadFirmware, noProject, noReadProject};
}

// An absent switch leaves its field true: with only --no-project given, project is false and the
// other three are true.
UpdateOptions updateChoicesFrom(const QCommandLineParser& parser) {
    UpdateOptions options;
    options.firmware = !parser.isSet(noFirmware);
    options.readFirmware = !parser.isSet(noReadFirmware);
    options.project = !parser.isSet(noProject);
    options.readProject = !parser.isSet(noReadProject);
    return options;
}

} // namespace velmarix::cli
