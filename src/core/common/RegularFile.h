#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmarix {

// How much each kind of file the program reads may hold; anything larger is not one of ours.
inline constexpr qint64 MaxSettingsFileBytes = 1 << 20;
inline constexpr qint64 MaxParGenFileBytes = 1 << 20;
inline constexpr qint64 MaxLangFileBytes = 4 << 20;
inline constexpr qint64 MaxFirmwareFileBytes = 16 << 20;

// Opens `path` for reading only when it is a regular file. Opening never blocks: a FIFO, a
// device or a socket under the expected name is refused, not waited on.
Status openRegularFile(QFile& file, const QString& path);

// Reads the whole regular file at `path` into `bytes`, refusing one above `maxBytes`.
Status readRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes);

} // namespace velmarix
