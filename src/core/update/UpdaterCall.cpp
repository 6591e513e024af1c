/*
 * Checks a typed address and assembles the updater's command line. Valid_IP hands back the four
 * parts as text, and updaterCall takes its address as given, so checking it first is up to the
 * caller. Nothing is started here.
 */
#include "update/UpdaterCall.h"

#include "common/BuildSettings.h"
#include "common/ParseInt.h"
#include "common/Paths.h"
#include "common/TextTrim.h"
#include "image/DeviceImage.h"

namespace velmarix {

namespace {

// Cuts `rest` at its first dot: "10. 0.0.7" gives part "10" and rest "0.0.7". Without a dot both
// stay as they were.
bool splitAtDot(QString& rest, QString& part) {
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0)
        return false;
    part = trimControl(QStringView(rest).first(dot)).toString();
    rest = trimControl(QStringView(rest).sliced(dot + 1)).toString();
    return true;
}

bool isOctet(const QString& text) {
    // The fallback 1000 lies outside 0 to 255, so unreadable text fails the same range test.
    const int value = Parse_Int_Def(text, 1000);
    return value >= 0 && value <= 255;
}

} // namespace

bool Valid_IP(const QString& IP, QString& ip1, QString& ip2, QString& ip3, QString& ip4) {
    QString rest = trimControl(IP).toString();
    if (!splitAtDot(rest, ip1) || !splitAtDot(rest, ip2) || !splitAtDot(rest, ip3))
        return false;
    // Further dots are not split off: "1.2.3.4.5" leaves "4.5" here for isOctet to judge.
    ip4 = rest;
    return isOctet(ip1) && isOctet(ip2) && isOctet(ip3) && isOctet(ip4);
}

UpdaterCall updaterCall(const QString& dirProgram, const QString& dirMaster,
                        const QString& projectDir, const QString& address,
                        const UpdateOptions& options) {
    UpdaterCall call;
    call.program = joinPath(dirProgram, QString::fromLatin1(build::Updater_File_Name));
    const QString sim = joinPath(dirMaster, QString::fromLatin1(build::Updater_Sim_File));
    const QString bank = bankBinPath(projectDir);
    // The arguments are positional. An option that is off still sends "NO", because dropping it
    // would shift those after it.
    call.arguments = {address,
                      QString::fromLatin1(build::Updater_Port),
                      QLatin1String(options.firmware ? "FW" : "NO"),
                      QLatin1String(options.readFirmware ? "FR" : "NO"),
                      QLatin1String(options.project ? "PW" : "NO"),
                      QLatin1String(options.readProject ? "PR" : "NO"),
                      sim,
                      bank};
    return call;
}

} // namespace velmarix
