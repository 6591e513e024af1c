// The plant's history as files: appends from two programs at once, a torn last line, the reader's
// bounds and its queries.

#include "fleet/Journal.h"
#include "fleet/JournalReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

namespace {

// A file that cannot be opened reads as empty, so a missing journal shows up as a failed
// comparison in the test, not as an error here.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds bytes behind the journal's back, with no newline of its own, so the caller decides whether
// the line is ended. A failed check returns from this helper only: the test counts as failed but
// runs on.
void appendRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Ends the whole program if the journal cannot be opened, because QVERIFY returns without a value
// and so cannot be used in a function that returns one. A test that expects the refusal must call
// Journal::open itself.
std::shared_ptr<fleet::Journal> opened(const QString& dir) {
    Result<std::shared_ptr<fleet::Journal>> journal =
        fleet::Journal::open(dir, fleet::thisProgram("tst_journal"));
    if (!journal.ok())
        qFatal("%s", qPrintable(journal.error()));
    return journal.value();
}

} // namespace

// The tests share no state: each works in a temporary folder of its own, so they may run singly or
// in another order.
class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void twoProgramsAppendAtOnce();
    void aTornLastLineIsKeptAndTheNextEntryFollowsTheLastWholeOne();
    void aLineAboveTheBoundIsRefused();
    void theLastGsdWrittenIsFound();
    void aKeptImageIsKeptOnce();
};

// Two writers at once: every line whole, every id once, one chain.
void TestJournal::twoProgramsAppendAtOnce() {
    QTemporaryDir data;
    constexpr int kEach = 300;
    QProcess first;
    QProcess second;
    // start() does not wait for the program to end, so both writers run side by side. Waiting for
    // the first before starting the second would leave nothing to collide.
    first.start(JOURNAL_WRITER, {"append", data.path(), QString::number(kEach), "A"});
    second.start(JOURNAL_WRITER, {"append", data.path(), QString::number(kEach), "B"});
    QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const Result<fleet::HistoryCheck> check = fleet::verifyHistory(data.path());
    QVERIFY2(check.ok(), qPrintable(check.error()));
    QVERIFY2(check->holds, qPrintable(check->why));
    QCOMPARE(check->entries, 2 * kEach);
    QVERIFY(check->tornLines.isEmpty());
    QMap<QString, int> byWriter;
    const QList<QByteArray> lines = readAll(fleet::journalPath(data.path())).split('\n');
    // Splitting at newlines leaves an empty piece after the last one, so 600 whole lines give 601
    // pieces.
    QCOMPARE(lines.size(), 2 * kEach + 1);
    // Leaves out that empty last piece. A line that two writers had mixed up would not parse,
    // would count under an empty name and leave A or B short of 300.
    for (const QByteArray& line : lines.mid(0, 2 * kEach))
        ++byWriter[QJsonDocument::fromJson(line).object().value("writer").toString()];
    QCOMPARE(byWriter.value("A"), kEach);
    QCOMPARE(byWriter.value("B"), kEach);
}

void TestJournal::aTornLastLineIsKeptAndTheNextEntryFollowsTheLastWholeOne() {
    QTemporaryDir data;
    const std::shared_ptr<fleet::Journal> journal = opened(data.path());
    QVERIFY(journal->append({{"kind", "test"}}).ok());
    QVERIFY(journal->append({{"kind", "test"}}).ok());
    const QString path = fleet::journalPath(data.path());
    const QByteArray whole = readAll(path);
    // Breaks off inside a key, with neither a closing brace nor a newline. It already carries the
    // id 3, which the next whole entry must still get.
    const QByteArray torn = "{\"address\":\"127.0.150.9\",\"id\":3,\"ki";
    appendRaw(path, torn); // a power cut mid-write

    Result<fleet::HistoryCheck> check = fleet::verifyHistory(data.path());
    QVERIFY(check.ok() && check->holds);
    QCOMPARE(check->entries, 2);
    QCOMPARE(check->tornLines, QList<qint64>{3});

    // Opened anew, so that this journal meets the torn line as it finds the file, as a program
    // started after the power cut would.
    const Result<qint64> next = opened(data.path())->append({{"kind", "test"}});
    QVERIFY2(next.ok(), qPrintable(next.error()));
    QCOMPARE(next.value(), 3);
    const QByteArray after = readAll(path);
    QVERIFY(after.startsWith(whole + torn + "\n")); // kept as it was, on a line of its own
    const QList<QByteArray> lines = after.split('\n');
    // The pieces are now two entries at 0 and 1, the torn line at 2 and the new entry at 3. Its
    // "previous" is the hash of piece 1, without the newline, so the chain steps over the torn
    // line while "torn" still records it.
    const QJsonObject third = QJsonDocument::fromJson(lines[3]).object();
    QCOMPARE(third.value("previous").toString().toLatin1(), sha256Hex(lines[1]));
    QCOMPARE(third.value("torn").toArray().size(), 1);
    check = fleet::verifyHistory(data.path());
    QVERIFY(check.ok());
    QVERIFY2(check->holds, qPrintable(check->why));
    QCOMPARE(check->entries, 3);
    QCOMPARE(check->tornLines, QList<qint64>{3});
}

// Neither the reader nor the writer takes a line above the bound: no unbounded read, no entry
// after a line nobody can check.
void TestJournal::aLineAboveTheBoundIsRefused() {
    QTemporaryDir data;
    QVERIFY(opened(data.path())->append({{"kind", "test"}}).ok());
    const QString path = fleet::journalPath(data.path());
    // The newline matters: it makes this a finished line that is too long, not a torn tail, which
    // would be accepted.
    appendRaw(path, QByteArray(fleet::MaxJournalLineBytes + 10, 'x') + "\n");
    const Result<fleet::HistoryCheck> check = fleet::verifyHistory(data.path());
    QVERIFY(!check.ok());
    QVERIFY2(check.error().contains("line 2 is longer than"), qPrintable(check.error()));
    const Result<std::shared_ptr<fleet::Journal>> journal =
        fleet::Journal::open(data.path(), fleet::thisProgram("tst_journal"));
    // The refusal comes on opening, before anything can be appended.
    QVERIFY(!journal.ok());
    QVERIFY2(journal.error().contains(path), qPrintable(journal.error()));
}

void TestJournal::theLastGsdWrittenIsFound() {
    QTemporaryDir data;
    const std::shared_ptr<fleet::Journal> journal = opened(data.path());
    QVERIFY(journal->recordGsdWrite({"Line 4", "gsd/a.gsd", "first", 8, 4}).ok());
    QVERIFY(journal->recordGsdWrite({"Line 5", "gsd/b.gsd", "other", 2, 2}).ok());
    QVERIFY(journal->recordGsdWrite({"Line 4", "gsd/c.gsd", "second!", 32, 16}).ok());
    QVERIFY(journal
                ->recordConfigurationWrite(
                    {"Line 4", "set",
                     QJsonArray{QJsonObject{{"setting", "bytes_in"}, {"from", 8}, {"to", 32}}}})
                .ok());
    const Result<std::optional<QJsonObject>> last = fleet::lastGsdWritten(data.path(), "Line 4");
    QVERIFY(last.ok() && last.value());
    QCOMPARE(last.value()->value("path").toString(), QStringLiteral("gsd/c.gsd"));
    QCOMPARE(last.value()->value("file_bytes").toInt(), 7);
    QCOMPARE(last.value()->value("bytes_in").toInt(), 32);
    QCOMPARE(last.value()->value("bytes_out").toInt(), 16);
    QCOMPARE(last.value()->value("sha256").toString().toLatin1(), sha256Hex("second!"));
    const Result<std::optional<QJsonObject>> none = fleet::lastGsdWritten(data.path(), "Line 6");
    // Finding nothing is a success with an empty value, so a caller can tell it from a journal
    // that could not be read.
    QVERIFY(none.ok() && !none.value());
}

// Kept once: an image kept again leaves the file as it is.
void TestJournal::aKeptImageIsKeptOnce() {
    QTemporaryDir data;
    const std::shared_ptr<fleet::Journal> journal = opened(data.path());
    const Result<QByteArray> hash = journal->keepImage(QByteArray(2048, 'a'));
    QVERIFY(hash.ok());
    const QString path = fleet::keptImagePath(data.path(), hash.value());
    const QDateTime written = QFileInfo(path).lastModified();
    // Gives the clock time to move on; without the pause a second write could carry the same time
    // and go unnoticed.
    QTest::qWait(20);
    QVERIFY(journal->keepImage(QByteArray(2048, 'a')).ok());
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QVERIFY(fleet::readKeptImage(data.path(), hash.value()).ok());
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
