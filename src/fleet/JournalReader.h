#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Reading the plant's history (fleet/Journal.h writes it): streamed line by line, a regular
// file only, each line bounded (MaxJournalLineBytes), so a journal of years reads in bounded
// memory. Every query here is built on JournalReader.
namespace velmarix::fleet {

// One line of the journal as it stands. Its hash and its entry are worked out when first asked
// for: a query that looks for one kind of entry parses only the lines that may be one.
class JournalLine {
public:
    qint64 number = 0; // from 1
    QByteArray bytes;  // without its newline
    bool whole = true; // ended by a newline (false: a torn last line)
    // SHA-256 of `bytes`, lower-case hex: what the next entry names.
    const QByteArray& sha256() const;
    // The line as an entry (a JSON object with id and kind); nothing when it is none.
    const std::optional<QJsonObject>& entry() const;
    // Whether the line may be an entry of `kind` (it holds "kind":"<kind>"), unparsed.
    bool mayBe(const char* kind) const;

private:
    mutable std::optional<QByteArray> sha256_;
    mutable std::optional<std::optional<QJsonObject>> entry_;
};

class JournalReader {
public:
    // The journal in `historyDir`. A missing one reads as empty; a link, a FIFO, a folder or
    // anything but a regular file is refused, naming it.
    static Result<std::unique_ptr<JournalReader>> open(const QString& historyDir);
    // The next line; nothing at the end. A line above the bound is refused, naming its number.
    Result<std::optional<JournalLine>> next();

private:
    JournalReader() = default;
    QString path_;
    std::unique_ptr<QFile> file_;
    QByteArray buffer_; // read ahead, from `at_` on
    qsizetype at_ = 0;
    bool ended_ = false; // the file gave all it holds
    qint64 number_ = 0;
};

// What --verify found: whether every entry holds and, when one does not, which and why.
struct HistoryCheck {
    bool holds = true;
    qint64 entries = 0;
    qint64 line = 0;             // of the first entry (or line) that does not hold
    std::optional<qint64> entry; // its id, when it has one
    QString why;
    QList<qint64> tornLines; // torn lines kept (a write cut short), the last one included
    QByteArray lastSha256;   // of the last whole entry
};

// Checks the chain (each entry names the line before it, ids follow on, torn lines are the ones
// the next entry names) and every kept image and firmware against its SHA-256.
Result<HistoryCheck> verifyHistory(const QString& historyDir);

// A converter change: its first entry and, when it was written, its second.
struct ChangeRecord {
    QJsonObject started;
    std::optional<QJsonObject> ended;
    qint64 id() const;
    // The `state` the change ended as, "unknown" while it has no second entry.
    QString outcome() const;
};

// Which entries a query takes: all, those of an address or a configuration, from a time on.
struct HistoryFilter {
    QString address;       // dotted; empty for any
    QString configuration; // empty for any
    std::optional<QDateTime> since;
    bool takes(const QJsonObject& entry) const;
};

// Every entry the filter takes, in the journal's order, a converter change as one record (its
// second entry joined to its first, so the first's place counts); configuration and GSD
// entries as records without an end. Two passes: the ends first (only those taken are held),
// then the entries.
Status forEachChange(const QString& historyDir, const HistoryFilter& filter,
                     const std::function<void(const ChangeRecord&)>& visit);

// The converter changes of `address`, oldest first.
Result<QList<ChangeRecord>> changesOf(const QString& historyDir, const QString& address);

// The last GSD file written for each configuration (a write recorded and then failed does not
// count), by configuration, read in one pass.
Result<QHash<QString, QJsonObject>> lastGsdFilesWritten(const QString& historyDir);
// The last GSD file written for `configuration`: its entry (path, sha256, file_bytes, bytes_in,
// bytes_out), nothing when none was.
Result<std::optional<QJsonObject>> lastGsdWritten(const QString& historyDir,
                                                  const QString& configuration);

// A kept image or firmware, read and checked against its SHA-256: an altered or missing one is
// refused, naming it.
Result<QByteArray> readKeptImage(const QString& historyDir, const QByteArray& sha256);
Result<QByteArray> readKeptFirmware(const QString& historyDir, const QByteArray& sha256);

} // namespace velmarix::fleet
