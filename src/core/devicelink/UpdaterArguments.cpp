#include "devicelink/UpdaterArguments.h"

#include "devicelink/UpdaterProtocol.h"
#include "image/DeviceImage.h"

namespace velmarix {

namespace protocol = updater_protocol;

namespace {

// One of the four flags: true when it reads `flag`'s token, false for "NO".
std::optional<bool> flagValue(const QString& text, const protocol::Flag& flag) {
    // The match is exact and case-sensitive, so "fw" is rejected instead of being read as set or
    // unset.
    if (text == QLatin1String(flag.token))
        return true;
    if (text == QLatin1String(protocol::Unset))
        return false;
    return std::nullopt;
}

} // namespace

Result<UpdateRequest> parseUpdaterArguments(const QStringList& arguments) {
    // The exact count is what keeps the indexed reads below in range.
    if (arguments.size() != protocol::ParameterCount)
        return Status::failure(QStringLiteral("Expected %1 parameters, got %2: %3")
                                   .arg(protocol::ParameterCount)
                                   .arg(arguments.size())
                                   .arg(QLatin1String(protocol::Synopsis)));
    UpdateRequest request;
    request.address = arguments[protocol::Address];
    if (request.address.trimmed().isEmpty())
        return Status::failure(QStringLiteral("The address is empty."));
    bool numeric = false;
    const QString& portText = arguments[protocol::Port];
    const uint port = portText.toUInt(&numeric, 10);
    // Checked before the narrowing cast, since 65536 would otherwise become port 0.
    if (!numeric || port == 0 || port > 65535)
        return Status::failure(
            QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(portText));
    request.port = static_cast<std::uint16_t>(port);

    for (std::size_t i = 0; i < protocol::Flags.size(); ++i) {
        // For i = 2 this is index 4, reported to the user as parameter 5.
        const int at = protocol::FirstFlag + static_cast<int>(i);
        const std::optional<bool> set = flagValue(arguments[at], protocol::Flags[i]);
        if (!set)
            return Status::failure(QStringLiteral("Parameter %1 is \"%2\"; expected %3 or %4.")
                                       .arg(at + 1)
                                       .arg(arguments[at], QLatin1String(protocol::Flags[i].token),
                                            QLatin1String(protocol::Unset)));
        request.options.*protocol::Flags[i].option = *set;
    }
    request.firmwarePath = arguments[protocol::FirmwareFile];
    request.imagePath = arguments[protocol::ImageFile];
    if (request.firmwarePath.isEmpty() || request.imagePath.isEmpty())
        return Status::failure(QStringLiteral("A file parameter is empty."));
    return request;
}

} // namespace velmarix
