#pragma once

#include "tftp/FileStore.h"

#include <QString>
#include <memory>

// The file system's half of a converter's folder: what may be replaced, and a file read out
// block by block without following links. The reading is shared (ConverterFiles.cpp); what each
// system does its own way is in its twin.
namespace velmarix::sim {

// Whether the device may put a file at `path`: nothing there yet, or a regular file (never a
// link, which would lead out of the folder, nor a device or a FIFO).
bool mayReplace(const QString& path);

// `name` in `folder`, opened for reading when neither is a link and it is a regular file of at
// most `maxBytes`; nothing otherwise.
std::unique_ptr<tftp::FileSource> openOwnFile(const QString& folder, const QString& name,
                                              qint64 maxBytes);

} // namespace velmarix::sim
