#include "devicelink/UpdaterCall.h"

#include "common/BuildSettings.h"
#include "common/Paths.h"
#include "image/DeviceImage.h"

namespace velmarix {

UpdaterCall updaterCall(const QString& dirProgram, const QString& dirMaster,
                        const QString& projectDir, const QString& address,
                        const UpdateOptions& options) {
    UpdaterCall call;
    call.program = joinPath(dirProgram, QString::fromLatin1(build::Updater_File_Name));
    const QString sim = joinPath(dirMaster, QString::fromLatin1(build::Updater_Sim_File));
    const QString bank = bankBinPath(projectDir);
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
