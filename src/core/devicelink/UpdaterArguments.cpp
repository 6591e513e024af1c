#include "devicelink/UpdaterArguments.h"

#include "image/DeviceImage.h"

namespace velmarix {

namespace {

// One of the four flags: `expected` when set, "NO" when not.
std::optional<bool> flag(const QString& text, QLatin1String expected) {
    if (text == expected)
        return true;
    if (text == QLatin1String("NO"))
        return false;
    return std::nullopt;
}

} // namespace

Result<UpdateRequest> parseUpdaterArguments(const QStringList& arguments) {
    if (arguments.size() != UpdaterArgumentCount)
        return Status::failure(QStringLiteral("Expected %1 parameters, got %2: ADDRESS PORT "
                                              "FW|NO FR|NO PW|NO PR|NO FIRMWARE-FILE IMAGE-FILE")
                                   .arg(UpdaterArgumentCount)
                                   .arg(arguments.size()));
    UpdateRequest request;
    request.address = arguments[0];
    if (request.address.trimmed().isEmpty())
        return Status::failure(QStringLiteral("The address is empty."));
    bool numeric = false;
    const uint port = arguments[1].toUInt(&numeric, 10);
    if (!numeric || port == 0 || port > 65535)
        return Status::failure(
            QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(arguments[1]));
    request.port = static_cast<std::uint16_t>(port);

    const std::pair<bool UpdateOptions::*, QLatin1String> flags[] = {
        {&UpdateOptions::firmware, QLatin1String("FW")},
        {&UpdateOptions::readFirmware, QLatin1String("FR")},
        {&UpdateOptions::project, QLatin1String("PW")},
        {&UpdateOptions::readProject, QLatin1String("PR")},
    };
    for (int i = 0; i < 4; ++i) {
        const std::optional<bool> set = flag(arguments[2 + i], flags[i].second);
        if (!set)
            return Status::failure(QStringLiteral("Parameter %1 is \"%2\"; expected %3 or NO.")
                                       .arg(3 + i)
                                       .arg(arguments[2 + i], flags[i].second));
        request.options.*flags[i].first = *set;
    }
    request.firmwarePath = arguments[6];
    request.imagePath = arguments[7];
    if (request.firmwarePath.isEmpty() || request.imagePath.isEmpty())
        return Status::failure(QStringLiteral("A file parameter is empty."));
    return request;
}

Status checkImageBytes(const QByteArray& bytes) {
    if (bytes.size() != Image_Size)
        return Status::failure(QStringLiteral("The image holds %1 bytes; the converter takes "
                                              "exactly %2.")
                                   .arg(bytes.size())
                                   .arg(Image_Size));
    const std::uint32_t computed = imageChecksum(bytes);
    const std::uint32_t stored = storedChecksum(bytes);
    if (computed != stored)
        return Status::failure(QStringLiteral("The image's checksum is wrong (stored %1, "
                                              "computed %2).")
                                   .arg(stored, 8, 16, QLatin1Char('0'))
                                   .arg(computed, 8, 16, QLatin1Char('0')));
    return Status::success();
}

} // namespace velmarix
