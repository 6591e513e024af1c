#pragma once

#include <QString>
#include <QStringList>

namespace velmarix {

struct UpdateOptions {
    bool firmware = true;     // CB_Firmware
    bool readFirmware = true; // CB_Read_Firm
    bool project = true;      // CB_Conf
    bool readProject = true;  // CB_Read_Conf
};

// How the updater is started: the program and its arguments one by one (never through a shell).
struct UpdaterCall {
    QString program;
    QStringList arguments;
};

// The firmware file a converter is sent, in MASTER/: by the updater, the rollout and the Plant
// window alike.
QString masterFirmwarePath(const QString& dirMaster);

// `address` is the four octet texts joined with dots, exactly as typed.
UpdaterCall updaterCall(const QString& dirProgram, const QString& dirMaster,
                        const QString& projectDir, const QString& address,
                        const UpdateOptions& options);

} // namespace velmarix
