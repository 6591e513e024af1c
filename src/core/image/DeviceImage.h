#pragma once

#include "common/Status.h"
#include "image/ConfigRecord.h"
#include "image/ImageLayout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace velmarix {

inline constexpr int Image_Size = static_cast<int>(layout::Image_Size);
inline constexpr int Image_Checksum_Offset = static_cast<int>(layout::Image_Checksum_Offset);

// Writes the 2048-byte image of `record` into `buffer` from `start` (growing it when needed) and
// returns the offset of the checksum. Little-endian numbers, arrays element 0 first.
std::uint32_t Fill_Image(const ConfigRecord& record, QByteArray& buffer, std::uint32_t start);

// The image of `record`, checksum included.
QByteArray imageOf(const ConfigRecord& record);

// The record an image of Image_Size bytes holds (the checksum is not part of it).
ConfigRecord recordOf(QByteArrayView image);

// The plain byte sum of the image's first 2044 bytes.
std::uint32_t imageChecksum(QByteArrayView image);
// The checksum an image of Image_Size bytes carries at its end.
std::uint32_t storedChecksum(QByteArrayView image);

// Whether `bytes` is an image the converter takes: 2048 bytes with a valid checksum. A failure
// says why not.
Status checkImageBytes(const QByteArray& bytes);

// `Project_Dir`/bin/bank.bin
QString bankBinPath(const QString& projectDir);

} // namespace velmarix
