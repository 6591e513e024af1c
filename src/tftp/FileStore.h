#pragma once

#include "tftp/BlockTransfer.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// What a TFTP server serves at one address, behind the protocol: which files there are, and
// the rules of whoever keeps them. The protocol room knows no file names of its own.
namespace velmarix::tftp {

// A file being read out, block by block.
class FileSource {
public:
    virtual ~FileSource() = default;
    virtual qint64 size() const = 0;
    // Up to `length` bytes from `offset`; fewer only at the end.
    virtual std::variant<QByteArray, Refusal> read(qint64 offset, int length) = 0;
};

// A file being received; nothing is kept until `finish` takes it whole.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual std::optional<Refusal> append(const char* bytes, qsizetype size) = 0;
    // The last block came: checks and keeps the file, or refuses it.
    virtual std::optional<Refusal> finish() = 0;
};

class FileStore {
public:
    virtual ~FileStore() = default;
    virtual std::variant<std::unique_ptr<FileSource>, Refusal>
    openForReading(const QString& name) = 0;
    // `announcedSize`: the size the client told (tsize), when it did (0 counts as not told).
    // The server refuses an upload of any other size itself; `finish` never sees one.
    virtual std::variant<std::unique_ptr<FileSink>, Refusal>
    openForWriting(const QString& name, std::optional<qint64> announcedSize) = 0;
    // false while requests go unanswered, not even refused (a device restarting, or one that
    // stopped answering): the server then says nothing at all.
    virtual bool answersRequests() { return true; }
};

} // namespace velmarix::tftp
