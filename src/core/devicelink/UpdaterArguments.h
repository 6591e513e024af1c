#pragma once

#include "common/Status.h"
#include "devicelink/UpdaterCall.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>

namespace velmarix {

// What the Update Device dialog asks of the updater.
struct UpdateRequest {
    QString address; // as typed; the updater resolves it
    std::uint16_t port = 0;
    UpdateOptions options;
    QString firmwarePath; // sim40853.sim in MASTER
    QString imagePath;    // bank.bin of the configuration
};

// Reads the dialog's parameters: address, port, the flags FW FR PW PR (each or NO, in that
// order), the firmware file and the image file. A failure says what is wrong, for the user.
Result<UpdateRequest> parseUpdaterArguments(const QStringList& arguments);

} // namespace velmarix
