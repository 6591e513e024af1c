#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace velmarix {

// One named byte range of the image.
struct ImageField {
    QString name;
    int offset;
    int length;
    bool settable; // one of the seven fields the user sets
};

// Every range of the 2048-byte image in order, fill and checksum included.
const std::vector<ImageField>& imageLayout();

// What an image file holds, decoded.
struct ImageReport {
    qsizetype length = 0;
    bool lengthOk = false;
    std::uint32_t storedChecksum = 0;
    std::uint32_t computedChecksum = 0;
    bool checksumOk = false;

    std::array<std::uint8_t, 4> ipAddress{};
    std::array<std::uint8_t, 4> subnetMask{};
    std::array<std::uint8_t, 4> gateway{};
    QByteArray stationName; // the bytes up to the first zero
    int slaveId = 0;
    std::int32_t bytesIn = 0;
    std::int32_t bytesOut = 0;

    // Fixed fields whose bytes are not their reset values.
    QStringList changedFixedFields;
};

// Decodes `image`; only a 2048-byte image has fields to decode.
ImageReport inspectImage(const QByteArray& image);

} // namespace velmarix
