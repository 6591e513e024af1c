/*
 * Turns the journal on disk into the list of changes the report shows. The history is verified
 * first, and only when it holds is it walked entry by entry. Each converter change becomes one
 * record, joined by the image the converter was left with, which is loaded by its SHA-256. A
 * failure to verify, to walk or to load a kept image makes the whole result a failure, so a caller
 * does not get part of a history.
 */
#include "report/JournalHistory.h"

#include "common/Ipv4Text.h"
#include "fleet/Journal.h"
#include "fleet/JournalReader.h"

#include <QJsonObject>

namespace velmarix::report {

namespace {

// A missing key or a value that is not a string gives an empty array, which the code below takes
// as no digest recorded.
QByteArray shaOf(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString().toLatin1();
}

} // namespace

Result<RecordedHistory> readRecordedHistory(const QString& dirData) {
    const QString historyDir = fleet::historyFolder(dirData);
    const Result<fleet::HistoryCheck> check = fleet::verifyHistory(historyDir);
    if (!check.ok())
        return check.status();
    // Two answers are told apart: ok() says whether the check could be made, holds says what it
    // found. Both must be good before an entry is used.
    if (!check->holds)
        return Status::failure(QStringLiteral("the history does not hold at line %1: %2")
                                   .arg(check->line)
                                   .arg(check->why));
    RecordedHistory history;
    history.lastEntrySha256 = QString::fromLatin1(check->lastSha256);
    // The callback cannot return a status, so the first failure inside it is kept here and
    // returned after the walk.
    Status failure = Status::success();
    const Status read =
        fleet::forEachChange(historyDir, {}, [&](const fleet::ChangeRecord& record) {
            const QJsonObject& started = record.started;
            if (started.value(QLatin1String("kind")).toString() != QLatin1String("change_started"))
                return; // configuration and GSD writes are not a converter's
            const std::optional<std::uint32_t> address =
                dottedDecimalAddress(started.value(QLatin1String("address")).toString());
            // An entry whose address does not parse can be tied to no converter and is left out.
            if (!address)
                return;
            RecordedChange change;
            change.address = *address;
            change.configuration = started.value(QLatin1String("configuration")).toString();
            change.change.when = QDateTime::fromString(
                started.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
            change.change.user = started.value(QLatin1String("user")).toString();
            change.change.host = started.value(QLatin1String("host")).toString();
            change.change.program = started.value(QLatin1String("program")).toString() + u' ' +
                                    started.value(QLatin1String("version")).toString();
            // The presence of the key decides, whatever its value.
            change.change.action = started.contains(QLatin1String("restores"))
                                       ? QStringLiteral("restore")
                                       : QStringLiteral("update");
            change.change.outcome = record.outcome();
            const QJsonObject before = started.value(QLatin1String("before")).toObject();
            QByteArray after; // the SHA-256 of what it held once the change ended
            // Without an end entry the digests and the image stay empty, which readers of the
            // record take as not known.
            if (record.ended) {
                change.change.imageSha256 =
                    QString::fromLatin1(shaOf(*record.ended, "image_sha256"));
                change.firmwareSha256 =
                    QString::fromLatin1(shaOf(*record.ended, "firmware_sha256"));
                after = shaOf(*record.ended, "read_back_sha256");
                if (change.change.outcome == QLatin1String("not_started") &&
                    before.value(QLatin1String("state")).toString() == QLatin1String("read"))
                    after = shaOf(before, "image_sha256"); // nothing was sent
            }
            if (!after.isEmpty()) {
                // A failed load does not stop the walk. Later failures do not replace the first
                // one.
                const Result<QByteArray> image = fleet::readKeptImage(historyDir, after);
                if (!image.ok() && failure.ok())
                    failure = image.status();
                if (image.ok())
                    change.imageAfter = image.value();
            }
            history.changes << change;
        });
    if (!read.ok())
        return read;
    if (!failure.ok())
        return failure;
    return history;
}

} // namespace velmarix::report
