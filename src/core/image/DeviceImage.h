#pragma once

#include "common/Status.h"
#include "image/ConfigRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace velmarix {

inline constexpr int Image_Size = 2048;
inline constexpr int Image_Checksum_Offset = 2044;

// Writes the 2048-byte image of `record` into `buffer` from `start` (growing it when needed) and
// returns the offset of the checksum. Little-endian numbers, arrays element 0 first.
std::uint32_t Fill_Image(const ConfigRecord& record, QByteArray& buffer, std::uint32_t start);

// The plain byte sum of the image's first 2044 bytes.
std::uint32_t imageChecksum(QByteArrayView image);

// `Project_Dir`/bin/bank.bin
QString bankBinPath(const QString& projectDir);

// The device image unit: the record, the image buffer and its length, as one owner.
class DeviceImage {
public:
    // Reset, load from `fileParGen`, fill. A `ParGen.xml` that is not well-formed is an error
    // and leaves the image as it was.
    Status Make_Bin(const QString& fileParGen);
    // Replaces `projectDir`/bin/bank.bin with the image; says whether and why not it could.
    Status Save_Bin(const QString& projectDir) const;
    Status saveTo(const QString& path) const;

    QByteArray image() const { return Image_Buffer.left(Image_Length); }
    const ConfigRecord& record() const { return Config_Record; }

private:
    ConfigRecord Config_Record;
    QByteArray Image_Buffer;
    int Image_Length = 0;
};

} // namespace velmarix
