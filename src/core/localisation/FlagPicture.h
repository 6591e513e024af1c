#pragma once

#include <QByteArrayView>
#include <QSize>

#include <optional>

namespace velmarix {

// Flags are drawn 48 x 48; a picture larger than this either way is not a flag, and decoding it
// could take seconds and hundreds of megabytes however few bytes the file holds.
inline constexpr int MaxFlagSide = 256;

// The size the headers at the start of a BMP file declare: the file header, then an
// OS/2 core header (16-bit sizes) or a Windows-style info header (32-bit signed sizes, a
// negative height meaning top-down rows). Nothing when the bytes do not begin with such headers
// or the size is empty.
std::optional<QSize> bmpPictureSize(QByteArrayView bytes);

// Whether the bytes may be decoded as a flag: a BMP no larger than MaxFlagSide either way.
bool isFlagPicture(QByteArrayView bytes);

} // namespace velmarix
