#pragma once

#include "common/Workstation.h"

#include "common/Status.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The plant's history: every change to a converter, a configuration or a GSD file, one JSON
// object a line in HISTORY/journal.jsonl beside PROJECTS/, each line naming the SHA-256 of the
// line before it. Images and firmware the entries name are kept by their SHA-256 in
// HISTORY/images/ and HISTORY/firmware/. The format is docs/history.md's.
namespace velmarix::fleet {

// HISTORY/ in the data folder (beside PROJECTS/: the data folder when installed, beside the
// programs when portable).
QString historyFolder(const QString& dirData);
QString journalPath(const QString& historyDir);
// Where a kept image or firmware of that SHA-256 (lower-case hex) lies.
QString keptImagePath(const QString& historyDir, const QByteArray& sha256);
QString keptFirmwarePath(const QString& historyDir, const QByteArray& sha256);

// A journal line is refused above this many bytes, by the writer and by the reader.
inline constexpr qint64 MaxJournalLineBytes = 256 * 1024;

// Who writes the entries: every entry names them.
struct JournalAuthor {
    QString program; // "velmarix-cli", "Velmarix", "TCP_40853_Update"
    QString version;
    QString user;
    QString host;
};
// This program: its name, the build's version, the login and the host name.
JournalAuthor thisProgram(const QString& program);

// What the converter held before a change, read back first.
struct ConverterBefore {
    enum class Kind { Read, None, Unreadable };
    Kind kind = Kind::Unreadable;
    QByteArray image; // with Read: the 2048 bytes, kept
    QString reason;   // with None and Unreadable
};

// The first of a change's two entries, written before the converter is touched.
struct ChangeStart {
    QString rollout; // the run it belongs to (Journal::newRunId)
    QString address; // dotted
    QString configuration;
    ConverterBefore before;
    std::optional<QByteArray> image;      // what will be sent; kept
    const QByteArray* firmware = nullptr; // what will be sent; kept unless the history says not
    std::optional<qint64> restores;       // restore: the entry whose "before" is put back
};

// The second, written once the converter is left: how the change ended.
struct ChangeEnd {
    qint64 change = 0; // the id of its ChangeStart entry
    QString rollout;
    QString address;
    QString configuration;
    PlantState state = PlantState::Failed;
    QString reason;
    std::optional<QByteArray> imageSent; // SHA-256 of what went, when something did
    std::optional<QByteArray> firmwareSent;
    std::optional<QByteArray> imageReadBack; // the image read back after, when it was
};

// A configuration written (new, set, batch, pull, the dialog's OK): `changes` holds one object a
// setting, {"setting": ..., "from": ..., "to": ...} (docs/history.md).
struct ConfigurationWrite {
    QString configuration;
    QString how; // "new", "set", "batch", "pull", "dialog"
    QJsonArray changes;
};

// A GSD file written: its path, SHA-256 and byte counts.
struct GsdWrite {
    QString configuration;
    QString path;
    QByteArray bytes; // the file's content: its SHA-256 and size are recorded
    int bytesIn = 0;
    int bytesOut = 0;
};

// Appends to the journal. One object may be shared by many threads (a rollout's workers);
// appends from other programs wait for the file's lock, so lines never interleave and each
// names the one before it. Every append is on disk before it returns: a caller touches the
// converter only after a successful recordChangeStart.
class Journal {
public:
    // The journal in `historyDir` (made when missing). Fails, naming the file, when it cannot be
    // written: a link, a FIFO, a folder, not a regular file, its end unreadable.
    static Result<std::shared_ptr<Journal>> open(const QString& historyDir, JournalAuthor author);
    // A new id for a run (a rollout, an update, a restore): its UTC time and a random part.
    static QString newRunId();

    const QString& folder() const { return folder_; }
    // Whether firmware sent is kept (HISTORY/history.json: {"keep_firmware": false} says not).
    bool keepsFirmware() const { return keepFirmware_; }

    // Each returns the new entry's id.
    Result<qint64> recordChangeStart(const ChangeStart& change);
    Result<qint64> recordChangeEnd(const ChangeEnd& end);
    Result<qint64> recordConfigurationWrite(const ConfigurationWrite& write);
    Result<qint64> recordGsdWrite(const GsdWrite& write);

    // Keeps `bytes` by their SHA-256 (once: an existing one is left as it is). Returns the hash.
    Result<QByteArray> keepImage(const QByteArray& bytes);
    Result<QByteArray> keepFirmware(const QByteArray& bytes);

    // Appends `fields` with the fields every entry has (id, previous, time, user, host, program,
    // version; "torn" when torn lines lie before it). For a kind of its own.
    Result<qint64> append(QJsonObject fields);

private:
    struct Pending;
    Journal(QString folder, JournalAuthor author, bool keepFirmware)
        : folder_(std::move(folder)), author_(std::move(author)), keepFirmware_(keepFirmware) {}
    // Writes the entries queued meanwhile as one append, on disk once.
    std::vector<Result<qint64>> writeBatch(const std::deque<Pending*>& batch);
    QString folder_;
    JournalAuthor author_;
    bool keepFirmware_ = true;
    // Entries of this program's threads wait here while one of them writes: they go in the
    // next append together, so a rollout's workers share one wait for the disk.
    std::mutex queueing_;
    std::condition_variable written_;
    std::deque<Pending*> queue_;
    bool writing_ = false;
};

} // namespace velmarix::fleet
