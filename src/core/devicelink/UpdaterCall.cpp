#include "devicelink/UpdaterCall.h"

#include "common/BuildSettings.h"
#include "common/Paths.h"
#include "devicelink/UpdaterProtocol.h"
#include "image/DeviceImage.h"

namespace velmarix {

QString masterFirmwarePath(const QString& dirMaster) {
    return joinPath(dirMaster, QString::fromLatin1(build::Updater_Sim_File));
}

UpdaterCall updaterCall(const QString& dirProgram, const QString& dirMaster,
                        const QString& projectDir, const QString& address,
                        const UpdateOptions& options) {
    namespace protocol = updater_protocol;
    UpdaterCall call;
    call.program = joinPath(dirProgram, QString::fromLatin1(build::Updater_File_Name));
    call.arguments.resize(protocol::ParameterCount);
    call.arguments[protocol::Address] = address;
    call.arguments[protocol::Port] = QString::number(build::Updater_Port);
    for (std::size_t i = 0; i < protocol::Flags.size(); ++i) {
        const protocol::Flag& flag = protocol::Flags[i];
        call.arguments[protocol::FirstFlag + static_cast<int>(i)] =
            QLatin1String(options.*flag.option ? flag.token : protocol::Unset);
    }
    call.arguments[protocol::FirmwareFile] = masterFirmwarePath(dirMaster);
    call.arguments[protocol::ImageFile] = bankBinPath(projectDir);
    return call;
}

} // namespace velmarix
