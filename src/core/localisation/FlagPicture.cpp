#include "localisation/FlagPicture.h"

#include <cstdint>

namespace velmarix {

namespace {

constexpr qsizetype FileHeaderBytes = 14;
constexpr std::uint32_t CoreHeaderBytes = 12;

std::uint32_t littleEndian(QByteArrayView bytes, qsizetype at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The info headers' known lengths: Windows 3 (40), its bit-field extensions (52, 56), OS/2 2
// (64), Windows 4 (108) and 5 (124). Another length is no header we know how large it makes.
bool isInfoHeaderLength(std::uint32_t length) {
    for (const std::uint32_t known : {40u, 52u, 56u, 64u, 108u, 124u})
        if (length == known)
            return true;
    return false;
}

} // namespace

std::optional<QSize> bmpPictureSize(QByteArrayView bytes) {
    if (bytes.size() < FileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const std::uint32_t headerLength = littleEndian(bytes, FileHeaderBytes, 4);
    // The whole header is there, not only its size fields.
    if (headerLength > static_cast<std::uint32_t>(bytes.size() - FileHeaderBytes))
        return std::nullopt;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (headerLength == CoreHeaderBytes) {
        width = littleEndian(bytes, FileHeaderBytes + 4, 2);
        height = littleEndian(bytes, FileHeaderBytes + 6, 2);
    } else if (isInfoHeaderLength(headerLength)) {
        width = static_cast<std::int32_t>(littleEndian(bytes, FileHeaderBytes + 4, 4));
        // Wider than 32 bits before taking the size, so that -2^31 has one.
        height = static_cast<std::int32_t>(littleEndian(bytes, FileHeaderBytes + 8, 4));
        if (height < 0)
            height = -height;
    } else {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

bool isFlagPicture(QByteArrayView bytes) {
    const std::optional<QSize> size = bmpPictureSize(bytes);
    return size && size->width() <= MaxFlagSide && size->height() <= MaxFlagSide;
}

} // namespace velmarix
