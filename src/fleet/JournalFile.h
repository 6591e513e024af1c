#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace velmarix::fleet {

// The journal file, open and locked against every other writer (this program's threads go
// through Journal's own mutex) for as long as the object lives. Only ever appended to: it is
// opened without truncation, written at its end and never shortened. The lock goes with the
// handle, so a writer killed while holding it frees it.
class JournalFile {
public:
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Opens (making it when missing) and locks the journal at `path`, waiting for another
    // writer to let go. A link, a FIFO, a folder or anything but a regular file is refused,
    // naming `path`; nothing is opened through a link.
    static Result<std::unique_ptr<JournalFile>> openLocked(const QString& path);

    Result<qint64> size() const;
    // `count` bytes from `offset` (fewer at the end).
    Result<QByteArray> readAt(qint64 offset, qint64 count) const;
    // Writes `bytes` at the end and waits until they are on disk.
    Status appendDurably(const QByteArray& bytes);

private:
    JournalFile(QString path, qintptr handle) : path_(std::move(path)), handle_(handle) {}
    QString path_;
    qintptr handle_;
};

} // namespace velmarix::fleet
