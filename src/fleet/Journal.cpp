/*
 * Keeps an append-only journal of JSON lines, in which an entry carries the id after the last one
 * and the SHA-256 of the entry before it, so a line altered later no longer matches its follower.
 * The record methods build an entry's fields and hand them to append, which gathers the entries of
 * waiting threads into one batch; writeBatch then numbers, chains and writes them under the file's
 * lock. Images and firmware are stored beside the journal under their own hash, before the entry
 * that names them, so an entry never points to bytes that failed to be stored. Where the chain
 * stands is not held in memory: readTail finds it again from the end of the file for each batch.
 */
#include "fleet/Journal.h"

#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/FileFailure.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "common/Workstation.h"
#include "fleet/JournalFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSysInfo>

namespace velmarix::fleet {

namespace {

constexpr qint64 MaxHistorySettingsBytes = 64 * 1024;

// Where the last entry is: its SHA-256 and id, and the lines after it that are none (torn).
struct Tail {
    // Null in the first entry of a journal, which has none before it.
    QJsonValue previous = QJsonValue(QJsonValue::Null);
    // 0 with no entry yet, so the first one gets id 1.
    qint64 lastId = 0;
    QJsonArray torn;
    bool endsInNewline = true;
};

// The id of a line that is a whole entry: a JSON object with a numeric "id" and a "kind". A line
// cut off in mid-write does not parse and gives nullopt, which is how readTail tells torn lines
// from entries.
std::optional<qint64> entryId(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue id = document.object().value(QLatin1String("id"));
    if (!id.isDouble() || !document.object().contains(QLatin1String("kind")))
        return std::nullopt;
    return qint64(id.toDouble());
}

// Names a torn line by length and hash, as its bytes may not be text that JSON can hold.
QJsonObject tornLine(const QByteArray& line) {
    return {{QStringLiteral("bytes"), qint64(line.size())},
            {QStringLiteral("sha256"), QString::fromLatin1(sha256Hex(line))}};
}

// Looks backwards from the end for the last whole entry, widening the piece read until one turns
// up. The file must stay locked from here until the append, or another writer's entry could take
// the same id and previous hash.
Result<Tail> readTail(const JournalFile& file, const QString& path) {
    Tail tail;
    const Result<qint64> size = file.size();
    if (!size.ok())
        return size.status();
    if (size.value() == 0)
        return tail;
    // The last entry lies within this much of the end, torn lines after it included; looked
    // for in a small piece of the end first, where it nearly always is.
    const qint64 most = std::min(size.value(), 4 * (MaxJournalLineBytes + 1));
    // The pieces grow from 8192 to 65536 to 524288 bytes and so on, capped at `most`. A file of
    // 300 bytes is read whole at the first try.
    for (qint64 window = std::min<qint64>(most, 8192);; window = std::min(most, window * 8)) {
        const Result<QByteArray> bytes = file.readAt(size.value() - window, window);
        if (!bytes.ok())
            return bytes.status();
        tail.endsInNewline = bytes->endsWith('\n');
        QList<QByteArray> lines = bytes->split('\n');
        // "a\nb\n" splits into "a", "b" and an empty piece; that last one is no line and would be
        // named as torn.
        if (tail.endsInNewline)
            lines.removeLast();
        // Unless the piece starts at the file's first byte, its first line may lack its beginning.
        // It is then left for a wider piece and not judged torn.
        const bool fromStart = window == size.value();
        QList<QByteArray> after;
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (i == 0 && !fromStart)
                break; // cut by the window
            if (lines[i].size() > MaxJournalLineBytes)
                return fileFailure("write", path,
                                   QStringLiteral("a line near its end is longer than %1 bytes")
                                       .arg(MaxJournalLineBytes));
            if (const std::optional<qint64> id = entryId(lines[i])) {
                // Hashes the line as it stands in the file, without its newline, just as
                // writeBatch hashes the lines it writes.
                tail.previous = QString::fromLatin1(sha256Hex(lines[i]));
                tail.lastId = *id;
                // `after` was filled from the end backwards, so it is walked in reverse to name
                // the torn lines in file order.
                for (qsizetype j = after.size() - 1; j >= 0; --j)
                    tail.torn.append(tornLine(after[j]));
                return tail;
            }
            after.append(lines[i]);
        }
        // The whole file holds no entry: its lines are all torn, and the journal starts at id 1
        // with a null previous.
        if (fromStart) {
            for (qsizetype j = after.size() - 1; j >= 0; --j)
                tail.torn.append(tornLine(after[j]));
            return tail;
        }
        // Fails rather than starting a second chain at id 1 behind entries that may lie further
        // back.
        if (window == most)
            return fileFailure("write", path,
                               QStringLiteral("its end holds no whole entry to follow"));
    }
}

// Only an explicit false turns the keeping of firmware off. A missing or unreadable history.json,
// broken JSON, or a value that is not a boolean all give true.
bool readKeepFirmware(const QString& historyDir) {
    const QString path = joinPath(historyDir, QStringLiteral("history.json"));
    QByteArray bytes;
    if (!QFileInfo::exists(path) || !readRegularFile(path, MaxHistorySettingsBytes, bytes).ok())
        return true;
    const QJsonValue keep = QJsonDocument::fromJson(bytes).object().value("keep_firmware");
    return !keep.isBool() || keep.toBool();
}

// The file's name is the hash of its bytes, so a file already there stands for the same content
// and the same image sent to many converters is written once. The write must be atomic for this to
// hold: a half-written file under the final name would be taken for kept from then on.
Result<QByteArray> keep(const QString& path, const QByteArray& bytes, const QByteArray& hash) {
    if (QFileInfo(path).isFile())
        return hash; // kept once: never written again
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fileFailure("create", QFileInfo(path).absolutePath(),
                           QStringLiteral("the folder cannot be made"));
    if (const Status written = writeFileAtomically(path, bytes); !written.ok())
        return written;
    return hash;
}

QJsonValue hashOrNull(const std::optional<QByteArray>& hash) {
    return hash ? QJsonValue(QString::fromLatin1(*hash)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString historyFolder(const QString& dirData) {
    return joinPath(dirData, QStringLiteral("HISTORY"));
}

QString journalPath(const QString& historyDir) {
    return joinPath(historyDir, QStringLiteral("journal.jsonl"));
}

// `sha256` is the hash as hex text, as sha256Hex returns it, not the raw digest.
QString keptImagePath(const QString& historyDir, const QByteArray& sha256) {
    return joinPath(historyDir, QStringLiteral("images/%1.bin").arg(QString::fromLatin1(sha256)));
}

QString keptFirmwarePath(const QString& historyDir, const QByteArray& sha256) {
    return joinPath(historyDir, QStringLiteral("firmware/%1.bin").arg(QString::fromLatin1(sha256)));
}

JournalAuthor thisProgram(const QString& program) {
    JournalAuthor author;
    author.program = program;
    author.version = QString::fromLatin1(build::Version_Text);
    author.user = loginName();
    author.host = workstationName();
    return author;
}

// Tries what a later append needs, the folder, the locked file and a readable tail, and then lets
// the file go; writeBatch opens it anew for each batch. history.json is read here once, so a
// change to it counts from the next open.
Result<std::shared_ptr<Journal>> Journal::open(const QString& historyDir, JournalAuthor author) {
    const QFileInfo folder(historyDir);
    if (folder.exists() && (folder.isSymLink() || !folder.isDir()))
        return fileFailure("write", historyDir, QStringLiteral("it is not a folder"));
    if (!QDir().mkpath(historyDir))
        return fileFailure("create", historyDir, QStringLiteral("the folder cannot be made"));
    // Refused now, before any work starts, when the journal cannot take an entry.
    const QString path = journalPath(historyDir);
    Result<std::unique_ptr<JournalFile>> file = JournalFile::openLocked(path);
    if (!file.ok())
        return file.status();
    if (const Result<Tail> tail = readTail(*file.value(), path); !tail.ok())
        return tail.status();
    return std::shared_ptr<Journal>(
        new Journal(historyDir, std::move(author), readKeepFirmware(historyDir)));
}

// UTC time to the second, then the random number as eight hex digits padded with zeros: 48879
// gives "-0000beef". The random part tells apart runs started within the same second.
QString Journal::newRunId() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) +
           QStringLiteral("-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                     QLatin1Char('0'));
}

// One caller's entry and its result. It lives on the stack of append, and the queue holds only a
// pointer to it, so append must not return before the result is set.
struct Journal::Pending {
    QJsonObject fields;
    std::optional<Result<qint64>> result;
};

// Queues the entry, then either waits or becomes the writer for all that is queued. While one
// thread writes, three others may queue; the first of them to wake takes all three entries in one
// batch, with one file opening and one durable append.
Result<qint64> Journal::append(QJsonObject fields) {
    Pending mine{std::move(fields), std::nullopt};
    std::unique_lock<std::mutex> lock(queueing_);
    queue_.push_back(&mine);
    while (!mine.result) {
        if (writing_) {
            // Waiting releases the lock. The loop then checks again, as the batch just finished
            // may not have held this entry.
            written_.wait(lock);
            continue;
        }
        writing_ = true;
        // Leaves the queue empty, so entries arriving during the write go to the next batch. This
        // thread's own entry is in the batch, since it has no result and nobody else is writing.
        const std::deque<Pending*> batch = std::exchange(queue_, {});
        // Others can queue while the disk is busy; writing_ keeps them from starting a second
        // write.
        lock.unlock();
        // The batch's outcomes are told only once all of it is on the disk, and under the
        // lock its writers wait with: none may touch its converter before.
        std::vector<Result<qint64>> results = writeBatch(batch);
        lock.lock();
        for (std::size_t i = 0; i < batch.size(); ++i)
            batch[i]->result = std::move(results[i]);
        writing_ = false;
        written_.notify_all();
    }
    return *mine.result;
}

// Runs without the queue's lock, for one thread at a time thanks to writing_. The results match
// the batch by position, and an entry's result is its id or why it was not written.
std::vector<Result<qint64>> Journal::writeBatch(const std::deque<Pending*>& batch) {
    std::vector<Result<qint64>> results(batch.size(),
                                        Status::failure(QStringLiteral("not written")));
    const auto failAll = [&](const Status& failure) {
        std::fill(results.begin(), results.end(), Result<qint64>(failure));
        return results;
    };
    const QString path = journalPath(folder_);
    Result<std::unique_ptr<JournalFile>> file = JournalFile::openLocked(path);
    if (!file.ok())
        return failAll(file.status());
    const Result<Tail> tail = readTail(*file.value(), path);
    if (!tail.ok())
        return failAll(tail.status());
    // A torn last line stays as it is, on a line of its own.
    QByteArray bytes = tail->endsInNewline ? QByteArray() : QByteArray("\n");
    qint64 id = tail->lastId;
    QJsonValue previous = tail->previous;
    // One time for the whole batch; the order of its entries shows in their ids.
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    bool tornToName = !tail->torn.isEmpty(); // by the first entry written
    for (qsizetype i = 0; i < qsizetype(batch.size()); ++i) {
        QJsonObject& fields = batch[std::size_t(i)]->fields;
        fields.insert(QStringLiteral("id"), ++id);
        fields.insert(QStringLiteral("previous"), previous);
        fields.insert(QStringLiteral("time"), time);
        fields.insert(QStringLiteral("user"), author_.user);
        fields.insert(QStringLiteral("host"), author_.host);
        fields.insert(QStringLiteral("program"), author_.program);
        fields.insert(QStringLiteral("version"), author_.version);
        if (tornToName)
            fields.insert(QStringLiteral("torn"), tail->torn);
        // Compact JSON holds no raw newline, even inside strings, so an entry is exactly one line.
        const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        // readTail counts on this limit, both for how far back it looks and for refusing longer
        // lines.
        if (line.size() > MaxJournalLineBytes) {
            // Refused alone; the others of the batch go on without it.
            results[std::size_t(i)] =
                fileFailure("write", path,
                            QStringLiteral("an entry of %1 bytes is larger than a line may be")
                                .arg(line.size()));
            // Gives the id back so that the numbers have no gap. After id 7, a batch of three
            // whose second entry is too large writes 8 and 9, and 9 carries the hash of 8.
            --id;
            continue;
        }
        results[std::size_t(i)] = id;
        // Later entries need not repeat the torn lines, and later batches no longer see them, as
        // readTail stops at this entry.
        tornToName = false;
        previous = QString::fromLatin1(sha256Hex(line));
        bytes += line + '\n';
    }
    // The batch goes out in one append, so a failure here replaces the ids already given out in
    // `results`.
    if (const Status written = file.value()->appendDurably(bytes); !written.ok())
        return failAll(written);
    return results;
}

Result<QByteArray> Journal::keepImage(const QByteArray& bytes) {
    const QByteArray hash = sha256Hex(bytes);
    return keep(keptImagePath(folder_, hash), bytes, hash);
}

Result<QByteArray> Journal::keepFirmware(const QByteArray& bytes) {
    const QByteArray hash = sha256Hex(bytes);
    return keep(keptFirmwarePath(folder_, hash), bytes, hash);
}

// Stores the images, and the firmware if it is kept, before appending the entry. A failure on the
// way returns without an entry, and the caller must then leave the converter alone.
Result<qint64> Journal::recordChangeStart(const ChangeStart& change) {
    QJsonObject before;
    switch (change.before.kind) {
    case ConverterBefore::Kind::Read: {
        const Result<QByteArray> kept = keepImage(change.before.image);
        if (!kept.ok())
            return kept.status();
        before.insert(QStringLiteral("state"), QStringLiteral("read"));
        before.insert(QStringLiteral("image_sha256"), QString::fromLatin1(kept.value()));
        break;
    }
    case ConverterBefore::Kind::None:
        before.insert(QStringLiteral("state"), QStringLiteral("none"));
        before.insert(QStringLiteral("reason"), change.before.reason);
        break;
    case ConverterBefore::Kind::Unreadable:
        before.insert(QStringLiteral("state"), QStringLiteral("unreadable"));
        before.insert(QStringLiteral("reason"), change.before.reason);
        break;
    }
    QJsonObject sends;
    std::optional<QByteArray> imageHash;
    if (change.image) {
        const Result<QByteArray> kept = keepImage(*change.image);
        if (!kept.ok())
            return kept.status();
        imageHash = kept.value();
    }
    sends.insert(QStringLiteral("image_sha256"), hashOrNull(imageHash));
    std::optional<QByteArray> firmwareHash;
    if (change.firmware) {
        if (keepFirmware_) {
            const Result<QByteArray> kept = keepFirmware(*change.firmware);
            if (!kept.ok())
                return kept.status();
            firmwareHash = kept.value();
        } else {
            // The hash is recorded even when the bytes are not stored; "firmware_kept" tells the
            // two cases apart and is left out when no firmware is sent.
            firmwareHash = sha256Hex(*change.firmware);
        }
        sends.insert(QStringLiteral("firmware_kept"), keepFirmware_);
    }
    sends.insert(QStringLiteral("firmware_sha256"), hashOrNull(firmwareHash));
    QJsonObject fields{{QStringLiteral("kind"), QStringLiteral("change_started")},
                       {QStringLiteral("rollout"), change.rollout},
                       {QStringLiteral("address"), change.address},
                       {QStringLiteral("configuration"), change.configuration},
                       {QStringLiteral("before"), before},
                       {QStringLiteral("sends"), sends}};
    if (change.restores)
        fields.insert(QStringLiteral("restores"), *change.restores);
    return append(fields);
}

// Stores no bytes: the hashes come ready-made from the caller, and a missing one is written as
// null. "change" ties this entry to the one that opened the change.
Result<qint64> Journal::recordChangeEnd(const ChangeEnd& end) {
    QJsonObject fields{{QStringLiteral("kind"), QStringLiteral("change_ended")},
                       {QStringLiteral("change"), end.change},
                       {QStringLiteral("rollout"), end.rollout},
                       {QStringLiteral("address"), end.address},
                       {QStringLiteral("configuration"), end.configuration},
                       {QStringLiteral("state"), stateId(end.state)},
                       {QStringLiteral("image_sha256"), hashOrNull(end.imageSent)},
                       {QStringLiteral("firmware_sha256"), hashOrNull(end.firmwareSent)},
                       {QStringLiteral("read_back_sha256"), hashOrNull(end.imageReadBack)}};
    if (!end.reason.isEmpty())
        fields.insert(QStringLiteral("reason"), end.reason);
    return append(fields);
}

Result<qint64> Journal::recordConfigurationWrite(const ConfigurationWrite& write) {
    return append({{QStringLiteral("kind"), QStringLiteral("configuration_written")},
                   {QStringLiteral("configuration"), write.configuration},
                   {QStringLiteral("how"), write.how},
                   {QStringLiteral("changes"), write.changes}});
}

// Records the written file by path, size and hash; its content is not copied into the history.
Result<qint64> Journal::recordGsdWrite(const GsdWrite& write) {
    return append({{QStringLiteral("kind"), QStringLiteral("gsd_written")},
                   {QStringLiteral("configuration"), write.configuration},
                   {QStringLiteral("path"), QDir::toNativeSeparators(write.path)},
                   {QStringLiteral("sha256"), QString::fromLatin1(sha256Hex(write.bytes))},
                   {QStringLiteral("file_bytes"), qint64(write.bytes.size())},
                   {QStringLiteral("bytes_in"), write.bytesIn},
                   {QStringLiteral("bytes_out"), write.bytesOut}});
}

} // namespace velmarix::fleet
