#pragma once

// What a converter's folder (ConverterFiles.cpp) asks of the system it runs on: each twin,
// ConverterFilesPosix.cpp and ConverterFilesWindows.cpp, does it in its system's own terms.

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmarix::sim::converterfiles {

// A file open for reading, closed when it goes.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // Up to `length` bytes at `offset` into `into`, without moving a file pointer another reader
    // shares: how many were read, 0 or less when none could be.
    virtual qint64 readAt(char* into, qint64 length, qint64 offset) = 0;
};

struct OpenedFile {
    std::unique_ptr<OpenFile> file;
    qint64 size = 0;
};

// `name` in `folder`, open, when neither is a link and it is a regular file; nothing otherwise.
std::optional<OpenedFile> openRegular(const QString& folder, const QString& name);

// What stands at a folder's path.
enum class FolderKind { Folder, Link, Other, Unusable };
struct FolderLook {
    FolderKind kind = FolderKind::Unusable;
    QString reason; // why it is unusable
};
FolderLook lookAtFolder(const QString& folder);

} // namespace velmarix::sim::converterfiles
