/*
 * Reads the journal back line by line, checks its chain of hashes and pairs each change with how
 * it ended. JournalReader cuts the file into lines, and a JournalLine hashes or parses itself only
 * when asked. verifyHistory, forEachChange and lastGsdFilesWritten each run a reader of their own
 * from the journal's start. A line that does not parse as an entry counts as torn: verifyHistory
 * holds it against what the next entry says, the others pass over it.
 */
#include "fleet/JournalReader.h"

#include "common/FileFailure.h"
#include "common/RegularFile.h"
#include "fleet/Journal.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace velmarix::fleet {

namespace {

// A missing field or one that is not a string gives an empty string, so comparing it with a kind
// simply fails.
QString text(const QJsonObject& entry, const char* key) {
    return entry.value(QLatin1String(key)).toString();
}

// An entry is a JSON object with a numeric id and a kind. Anything else, such as the front half of
// a line cut short, gives nullopt and is treated as torn.
std::optional<QJsonObject> entryOf(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QLatin1String("id")).isDouble() || !object.contains(QLatin1String("kind")))
        return std::nullopt;
    return object;
}

// Ids pass through a double, which is exact up to 2^53.
qint64 idOf(const QJsonObject& entry) {
    return qint64(entry.value(QLatin1String("id")).toDouble());
}

// The file's name is not enough: the bytes are hashed again and must give the hash asked for, as
// lower-case hex. Both failures name the hash, so verifyHistory can hand the text on as its
// reason.
Result<QByteArray> readKept(const QString& path, const QByteArray& sha256, qint64 maxBytes,
                            const char* what) {
    QByteArray bytes;
    if (const Status read = readRegularFile(path, maxBytes, bytes); !read.ok())
        return Status::failure(
            QStringLiteral("the kept %1 %2 cannot be read (%3)")
                .arg(QLatin1String(what), QString::fromLatin1(sha256), read.error()));
    if (sha256Hex(bytes) != sha256)
        return Status::failure(QStringLiteral("the kept %1 %2 was altered: its bytes hash to %3")
                                   .arg(QLatin1String(what), QString::fromLatin1(sha256),
                                        QString::fromLatin1(sha256Hex(bytes))));
    return bytes;
}

// The kept images and firmware an entry names.
QList<std::pair<QByteArray, bool>> keptBy(const QJsonObject& entry) {
    QList<std::pair<QByteArray, bool>> kept; // hash, is firmware
    // Other kinds are taken to name no kept file, so verifyHistory looks for none.
    if (text(entry, "kind") != QLatin1String("change_started"))
        return kept;
    const QJsonObject before = entry.value(QLatin1String("before")).toObject();
    const QJsonObject sends = entry.value(QLatin1String("sends")).toObject();
    // Absent when no image was recorded from before the change; then there is nothing to check.
    if (before.value(QLatin1String("image_sha256")).isString())
        kept.append({text(before, "image_sha256").toLatin1(), false});
    if (sends.value(QLatin1String("image_sha256")).isString())
        kept.append({text(sends, "image_sha256").toLatin1(), false});
    // The firmware's hash may be recorded without its bytes being kept. Without the firmware_kept
    // test, verifyHistory would report such an entry as missing its file.
    if (sends.value(QLatin1String("firmware_sha256")).isString() &&
        sends.value(QLatin1String("firmware_kept")).toBool())
        kept.append({text(sends, "firmware_sha256").toLatin1(), true});
    return kept;
}

// An upper bound for reading, well above the 2048 bytes of a converter's image.
constexpr qint64 MaxKeptImageBytes = 64 * 1024;

} // namespace

// Computed once and remembered, so `bytes` must not change after the first call. The newline is
// not part of the hash.
const QByteArray& JournalLine::sha256() const {
    if (!sha256_)
        sha256_ = sha256Hex(bytes);
    return *sha256_;
}

// Two optionals, one in the other: the outer is empty until the line has been parsed, the inner is
// empty when it is no entry. A failed parse is thus remembered too and not tried again.
const std::optional<QJsonObject>& JournalLine::entry() const {
    if (!entry_)
        entry_ = entryOf(bytes);
    return *entry_;
}

// A cheap look at the raw bytes that saves parsing most lines when few kinds are wanted. It relies
// on compact JSON: `"kind":"change_ended"` matches, the same with a space after the colon does
// not. A nested object could match as well, so callers still compare the parsed kind.
bool JournalLine::mayBe(const char* kind) const {
    return bytes.contains(QByteArray("\"kind\":\"") + kind + '"');
}

Result<std::unique_ptr<JournalReader>> JournalReader::open(const QString& historyDir) {
    std::unique_ptr<JournalReader> reader(new JournalReader);
    reader->path_ = journalPath(historyDir);
    const QFileInfo info(reader->path_);
    // Asked before exists(), which follows links: a link to nothing would otherwise pass for an
    // empty history.
    if (info.isSymLink())
        return fileFailure("read", reader->path_, QStringLiteral("it is a symbolic link"));
    // The reader is returned without a file, and next() then reports the end at once.
    if (!info.exists())
        return reader; // nothing recorded yet
    reader->file_ = std::make_unique<QFile>();
    if (const Status opened = openRegularFile(*reader->file_, reader->path_); !opened.ok())
        return opened;
    return reader;
}

// Gives the next line, or an empty optional at the end. `at_` is where the unread part of
// `buffer_` begins; the buffer is refilled only when no newline is left in it.
Result<std::optional<JournalLine>> JournalReader::next() {
    constexpr qint64 kChunk = 256 * 1024;
    if (!file_)
        return std::optional<JournalLine>();
    qsizetype newline = buffer_.indexOf('\n', at_);
    // Read on until the line ends, the bound is passed or the file ends.
    while (newline < 0 && !ended_ && buffer_.size() - at_ <= MaxJournalLineBytes) {
        // Lines already given out are dropped before the buffer grows, so it holds no more than
        // one unfinished line and a chunk, however long the journal is.
        buffer_.remove(0, at_);
        at_ = 0;
        const qsizetype had = buffer_.size();
        buffer_.resize(had + kChunk);
        const qint64 got = file_->read(buffer_.data() + had, kChunk);
        if (got < 0)
            return fileFailure("read", path_, file_->errorString());
        buffer_.resize(had + got);
        // Only a read of 0 bytes means the end; a short read does not.
        ended_ = got == 0;
        // The bytes before `had` are known to hold no newline, so only the new ones are searched.
        newline = buffer_.indexOf('\n', had);
    }
    // A journal that ends in a newline stops here and gives no empty last line.
    if (newline < 0 && at_ == buffer_.size())
        return std::optional<JournalLine>(); // the end
    JournalLine line;
    line.number = ++number_;
    const qsizetype end = newline < 0 ? buffer_.size() : newline;
    // The bound leaves out the newline: 262144 bytes pass, 262145 are refused. This also catches
    // the line on which the loop above stopped reading for its length.
    if (end - at_ > MaxJournalLineBytes)
        return fileFailure("read", path_,
                           QStringLiteral("line %1 is longer than %2 bytes")
                               .arg(line.number)
                               .arg(MaxJournalLineBytes));
    line.bytes = buffer_.mid(at_, end - at_);
    // False only for a last line without its newline.
    line.whole = newline >= 0;
    at_ = newline < 0 ? buffer_.size() : newline + 1;
    return std::optional<JournalLine>(std::move(line));
}

// A journal that cannot be read is a failed Result; one that can be read but does not hold is a
// successful Result with `holds` false and the first line that is wrong. The checks run in file
// order and stop there, since each one builds on the entries before it.
Result<HistoryCheck> verifyHistory(const QString& historyDir) {
    Result<std::unique_ptr<JournalReader>> reader = JournalReader::open(historyDir);
    if (!reader.ok())
        return reader.status();
    HistoryCheck check;
    // The first entry must have `previous` as an explicit null; a missing field is undefined,
    // which is not equal to null.
    QJsonValue expected = QJsonValue(QJsonValue::Null);
    qint64 lastId = 0;
    qint64 lastLine = 0;
    QJsonArray pending; // lines since the last entry that are none
    QList<qint64> pendingLines;
    // The same image is often named by several entries, as what one change sent and the next one
    // found. Each hash is read from disk once.
    QSet<QByteArray> checked;
    const auto fail = [&](const JournalLine& line, const QString& why) {
        check.holds = false;
        check.line = line.number;
        if (line.entry())
            check.entry = idOf(*line.entry());
        check.why = why;
        return check;
    };
    for (;;) {
        Result<std::optional<JournalLine>> next = reader.value()->next();
        if (!next.ok())
            return next.status();
        if (!next.value())
            break;
        const JournalLine& line = *next.value();
        // Not a fault yet: the next entry must list this line by size and hash.
        if (!line.entry()) {
            pending.append(
                QJsonObject{{QStringLiteral("bytes"), qint64(line.bytes.size())},
                            {QStringLiteral("sha256"), QString::fromLatin1(line.sha256())}});
            pendingLines.append(line.number);
            continue;
        }
        const QJsonObject& entry = *line.entry();
        const qint64 id = idOf(entry);
        const QString follows =
            lastId == 0 ? QStringLiteral("the journal's start")
                        : QStringLiteral("entry %1 (line %2)").arg(lastId).arg(lastLine);
        // The hash covers the whole entry before it. If entry 3 is edited, its line hashes
        // differently and entry 4 fails here, although entry 4 itself is untouched.
        if (entry.value(QLatin1String("previous")) != expected)
            return fail(line, QStringLiteral("it does not name %1 as the line before it: an "
                                             "entry there was changed, removed or reordered")
                                  .arg(follows));
        // Ids run 1, 2, 3 without gaps; lastId starts at 0 so that the first must be 1.
        if (id != lastId + 1)
            return fail(line, QStringLiteral("its id does not follow %1: an entry was removed or "
                                             "reordered")
                                  .arg(follows));
        // The arrays must agree in number, order, size and hash. An entry without `torn` gives an
        // empty array, which is right only when no torn line lies before it.
        if (entry.value(QLatin1String("torn")).toArray() != pending)
            return fail(line, QStringLiteral("the lines between it and %1 are not the torn lines "
                                             "it names: a line was changed or put there")
                                  .arg(follows));
        for (const auto& [hash, firmware] : keptBy(entry)) {
            if (checked.contains(hash))
                continue;
            const Result<QByteArray> kept =
                firmware ? readKeptFirmware(historyDir, hash) : readKeptImage(historyDir, hash);
            if (!kept.ok())
                return fail(line, kept.error());
            checked.insert(hash);
        }
        // Reached only when every check has passed, so a torn line is counted once an entry
        // vouches for it.
        check.tornLines += pendingLines;
        pending = {};
        pendingLines.clear();
        // Only entries move the chain on: after a torn line, `previous` still names the last
        // entry, and the torn line is covered by `torn`.
        expected = QString::fromLatin1(line.sha256());
        // The last entry's hash is one that no later entry names yet.
        check.lastSha256 = line.sha256();
        lastId = id;
        lastLine = line.number;
        ++check.entries;
    }
    // Lines after the last entry: a write cut short, kept; the next entry will name them.
    check.tornLines += pendingLines;
    return check;
}

qint64 ChangeRecord::id() const {
    return idOf(started);
}

QString ChangeRecord::outcome() const {
    // A configuration or GSD file written, or a write that failed after it was recorded.
    if (text(started, "kind") != QLatin1String("change_started"))
        return ended ? QStringLiteral("failed") : QStringLiteral("written");
    // No end was recorded, as when the program stopped midway or the change is still running.
    return ended ? text(*ended, "state") : QStringLiteral("unknown");
}

// An empty or unset field of the filter lets everything through; those that are set must all
// match. `since` is inclusive: an entry of exactly that time is taken.
bool HistoryFilter::takes(const QJsonObject& entry) const {
    if (!address.isEmpty() && text(entry, "address") != address)
        return false;
    if (!configuration.isEmpty() && text(entry, "configuration") != configuration)
        return false;
    if (since && QDateTime::fromString(text(entry, "time"), Qt::ISODateWithMs) < *since)
        return false;
    return true;
}

// Visits the changes in the journal's order, each with its end. An end lies after its start in the
// file, so the first pass collects the ends and the second visits the starts. Only the ends are
// held in memory. A read failure in the second pass can come after some visits were made.
Status forEachChange(const QString& historyDir, const HistoryFilter& filter,
                     const std::function<void(const ChangeRecord&)>& visit) {
    // By the id of the entry they end, not by their own id. If two end the same entry, the later
    // one stays.
    QHash<qint64, QJsonObject> ends;
    for (int pass = 0; pass < 2; ++pass) {
        Result<std::unique_ptr<JournalReader>> reader = JournalReader::open(historyDir);
        if (!reader.ok())
            return reader.status();
        for (;;) {
            Result<std::optional<JournalLine>> next = reader.value()->next();
            if (!next.ok())
                return next.status();
            if (!next.value())
                break;
            const JournalLine& line = *next.value();
            const bool ending = line.mayBe("change_ended") || line.mayBe("write_failed");
            // Most lines are passed over here without being parsed.
            if (pass == 0 && !ending)
                continue;
            const std::optional<QJsonObject>& entry = line.entry();
            if (!entry)
                continue;
            const bool ended = text(*entry, "kind") == QLatin1String("change_ended");
            const bool failed = text(*entry, "kind") == QLatin1String("write_failed");
            if (pass == 0) {
                if (ended && filter.takes(*entry))
                    ends.insert(qint64(entry->value(QLatin1String("change")).toDouble()), *entry);
                // A write_failed names no configuration: it ends the entry it names, whatever
                // the filter.
                if (failed)
                    ends.insert(qint64(entry->value(QLatin1String("entry")).toDouble()), *entry);
                continue;
            }
            if (failed)
                continue;
            // Whatever is neither an end nor a failure is visited as a start, so configuration and
            // GSD writes come through as well as converter changes.
            if (ended || !filter.takes(*entry))
                continue;
            ChangeRecord record{*entry, std::nullopt};
            // Without an end the record goes out with `ended` empty, and outcome() tells what that
            // means for its kind.
            if (const auto end = ends.constFind(idOf(*entry)); end != ends.constEnd())
                record.ended = *end;
            visit(record);
        }
    }
    return Status::success();
}

// Oldest first. Only converter changes are taken, even if `address` is empty and the filter lets
// other kinds through.
Result<QList<ChangeRecord>> changesOf(const QString& historyDir, const QString& address) {
    QList<ChangeRecord> changes;
    HistoryFilter filter;
    filter.address = address;
    const Status read = forEachChange(historyDir, filter, [&](const ChangeRecord& record) {
        if (text(record.started, "kind") == QLatin1String("change_started"))
            changes.append(record);
    });
    if (!read.ok())
        return read;
    return changes;
}

// One pass is enough, since a write_failed comes after the entry it names. All of a
// configuration's GSD entries are held until the end, because a failure has to bring the one
// before it back.
Result<QHash<QString, QJsonObject>> lastGsdFilesWritten(const QString& historyDir) {
    Result<std::unique_ptr<JournalReader>> reader = JournalReader::open(historyDir);
    if (!reader.ok())
        return reader.status();
    // Each configuration's GSD entries, newest last; a write that failed takes its own off.
    QHash<QString, QList<QJsonObject>> written;
    // A write_failed gives only an id; this finds the list that id is in.
    QHash<qint64, QString> configurationOf;
    for (;;) {
        Result<std::optional<JournalLine>> next = reader.value()->next();
        if (!next.ok())
            return next.status();
        if (!next.value())
            break;
        const JournalLine& line = *next.value();
        if (!line.mayBe("gsd_written") && !line.mayBe("write_failed"))
            continue;
        const std::optional<QJsonObject>& entry = line.entry();
        if (!entry)
            continue;
        if (text(*entry, "kind") == QLatin1String("gsd_written")) {
            written[text(*entry, "configuration")].append(*entry);
            configurationOf.insert(idOf(*entry), text(*entry, "configuration"));
        } else if (text(*entry, "kind") == QLatin1String("write_failed")) {
            // With entries 4 and 7 for one configuration, a write_failed naming 7 removes it, and
            // 4 is the last one written again.
            const qint64 failed = qint64(entry->value(QLatin1String("entry")).toDouble());
            // An id not found here belongs to another kind of write and changes nothing.
            if (const auto name = configurationOf.constFind(failed);
                name != configurationOf.constEnd())
                written[*name].removeIf(
                    [failed](const QJsonObject& gsd) { return idOf(gsd) == failed; });
        }
    }
    // A configuration whose every GSD write failed has an empty list and is left out.
    QHash<QString, QJsonObject> last;
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        if (!it->isEmpty())
            last.insert(it.key(), it->back());
    return last;
}

// Reads the whole journal for one configuration; for several, one call of lastGsdFilesWritten
// does. An empty optional means that no write stands, which is not a failure.
Result<std::optional<QJsonObject>> lastGsdWritten(const QString& historyDir,
                                                  const QString& configuration) {
    const Result<QHash<QString, QJsonObject>> last = lastGsdFilesWritten(historyDir);
    if (!last.ok())
        return last.status();
    if (const auto it = last->constFind(configuration); it != last->constEnd())
        return std::optional<QJsonObject>(*it);
    return std::optional<QJsonObject>();
}

Result<QByteArray> readKeptImage(const QString& historyDir, const QByteArray& sha256) {
    return readKept(keptImagePath(historyDir, sha256), sha256, MaxKeptImageBytes, "image");
}

Result<QByteArray> readKeptFirmware(const QString& historyDir, const QByteArray& sha256) {
    return readKept(keptFirmwarePath(historyDir, sha256), sha256, MaxFirmwareFileBytes, "firmware");
}

} // namespace velmarix::fleet
