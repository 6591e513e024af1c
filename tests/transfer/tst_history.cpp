// The plant's history as an engineer uses it, against simulated converters on loopback
// (kt40853-sim --fleet): what rollout, update and restore record, history --verify finding a
// changed journal, a journal that is no regular file refused with nothing sent, a program killed
// between a change's two entries. Each case has addresses of its own (127.0.149-152.*).

#include "PlantFixtures.h"
#include "RequireEcho.h"
#include "fleet/Journal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using namespace velmarix;

namespace {

// Each case runs the real programs as processes against a simulated converter and judges them from
// outside, by exit code and output, by the bytes in the simulator's files, and by the journal read
// back through history. A case starts its Plant, usually gives the converter an image to hold,
// makes a configuration with batch, then makes the change under test. Batch writes journal entries
// of its own, so cases that count entries or replace the journal first move it aside, and the
// others ask for changes by address.
const QString kCli = QStringLiteral(VELMARIX_CLI);

// One engineer's data folder, empty at first and deleted with the object. The commands run through
// it share this root, so what batch writes is there for the rollout, restore or history that
// follows.
struct Workstation {
    // Merged output lets a check find a message whichever stream it came on. Pass Channels::Apart
    // where the output is parsed or the errors are checked by themselves.
    Finished run(const QStringList& arguments, Channels channels = Channels::Merged) const {
        return runToEnd(kCli, QStringList{"--root", root.path()} + arguments, 120000, channels);
    }
    // Configurations PREFIX1… at 127.0.NET.1…, made by batch; the plant file's path.
    QString configuredPlant(const QString& prefix, int net, int count) const {
        QString rows = "name,ip,station_name\n"; // each its own station name, as in a plant
        for (int i = 1; i <= count; ++i)
            rows += QStringLiteral("%1%2,127.0.%3.%2,%1%2\n").arg(prefix).arg(i).arg(net);
        const QString file = root.path() + "/plant.csv";
        writeFile(file, rows.toUtf8());
        // An empty path tells the caller that batch failed or its journal could not be moved.
        // QVERIFY cannot be used here, since it returns without a value. QFile::rename does not
        // overwrite, so a second call on the same Workstation returns empty too.
        if (run({"batch", file}).exitCode != 0)
            return QString();
        // The cases count the converter changes' entries from 1: the batch's own entries (the
        // configurations written, tst_config_journal's) are set aside with their journal.
        return QFile::rename(journal(), root.path() + "/batch-journal.jsonl") ? file : QString();
    }
    // Also holds images/, where the kept copies of converter images lie, named by their SHA-256.
    QString history() const { return root.path() + "/HISTORY"; }
    QString journal() const { return fleet::journalPath(history()); }
    // The firmware a rollout sends unless --no-firmware is given; a case that wants firmware sent
    // writes this file first.
    QString firmware() const { return root.path() + "/MASTER/sim40853.sim"; }
    // history --json of `which`, one object a change.
    QList<QJsonObject> changes(const QString& which) const {
        // The streams are kept apart so that an error message is not parsed as a change. The empty
        // piece after the last newline is skipped, while a line that is no JSON object would still
        // count, as an empty object.
        QList<QJsonObject> rows;
        for (const QByteArray& line :
             run({"history", which, "--json"}, Channels::Apart).output.split('\n'))
            if (!line.isEmpty())
                rows << QJsonDocument::fromJson(line).object();
        return rows;
    }
    QTemporaryDir root;
};

// One repeated character is enough: two versions differ in every byte, so a comparison tells at
// once which one the converter holds.
QByteArray firmwareOf(char fill) {
    return QByteArray(3000, fill);
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void aChangedJournalIsFoundByVerify_data();
    void aChangedJournalIsFoundByVerify();
    void aJournalThatIsNoRegularFileSendsNothing_data();
    void aJournalThatIsNoRegularFileSendsNothing();
    void theUpdaterRecordsItsChange_data();
    void theUpdaterRecordsItsChange();
    void aChangedRolloutRecordsWhatItCompared();
    void restorePutsBackImageAndFirmwareByteForByte();
    void restoreRefusesWhatItCannotPutBack_data();
    void restoreRefusesWhatItCannotPutBack();
    void aProgramKilledBetweenTheTwoEntriesLeavesItsOutcomeUnknown_data();
    void aProgramKilledBetweenTheTwoEntriesLeavesItsOutcomeUnknown();
};

void TestHistory::aChangedJournalIsFoundByVerify_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("entry"); // the first that does not hold
    QTest::addColumn<int>("line");
    QTest::newRow("an entry changed") << "changed" << 4 << 4;
    QTest::newRow("an entry removed") << "removed" << 4 << 3;
    QTest::newRow("two entries reordered") << "reordered" << 4 << 3;
    // What is left starts at entry 2, so a journal cut at its beginning must fail on its very
    // first line.
    QTest::newRow("the first entry removed") << "first removed" << 2 << 1;
    QTest::newRow("a line put in") << "put in" << 3 << 4;
    // The journal itself stays as written; entry 3 fails because the image it refers to no longer
    // matches.
    QTest::newRow("a kept image altered") << "image" << 3 << 3;
}

void TestHistory::aChangedJournalIsFoundByVerify() {
    QFETCH(QString, change);
    QFETCH(int, entry);
    QFETCH(int, line);
    REQUIRE_ECHO();
    Plant plant("127.0.150.1-127.0.150.3");
    QVERIFY(plant.started());
    // The images differ from one converter to the next. Kept copies are named by their hash, so
    // equal images would share one file, and altering it would spoil entry 1 before entry 3.
    for (int i = 1; i <= 3; ++i)
        plant.holds(QStringLiteral("127.0.150.%1").arg(i),
                    imageOf(10 + i, "kt-before", {127, 0, 150, std::uint8_t(i)}));
    Workstation here;
    const QString file = here.configuredPlant("T", 150, 3);
    QVERIFY(!file.isEmpty());
    // One at a time: entries 1-2 are T1's change, 3-4 T2's, 5-6 T3's.
    const Finished rollout =
        here.run({"rollout", file, "--parallel", "1", "--no-firmware", "--no-read-firmware"});
    QVERIFY2(rollout.exitCode == 0, rollout.output.constData());
    // Shows that the journal holds before it is touched, so the later failure can only come from
    // the change made below.
    const Finished holds = here.run({"history", "--verify"});
    QVERIFY2(holds.exitCode == 0 && holds.output.startsWith("6 entries hold"),
             holds.output.constData());

    // The journal ends with a newline, so the split leaves an empty last piece. It is dropped to
    // make one element an entry, and the newline is put back when the lines are written.
    QList<QByteArray> lines = readFile(here.journal()).split('\n');
    lines.removeLast();
    QCOMPARE(lines.size(), 6);
    // Index 2 is entry 3, the opening entry of T2's change. The new address is as long as the old
    // one and the line remains valid JSON, so neither length nor syntax gives the edit away.
    if (change == "changed")
        lines[2].replace("127.0.150.2", "127.0.150.9");
    else if (change == "removed")
        lines.removeAt(2);
    else if (change == "reordered")
        lines.swapItemsAt(2, 3);
    else if (change == "first removed")
        lines.removeFirst();
    else if (change == "put in")
        lines.insert(2, "{\"note\":\"nothing happened here\"}");
    if (change == "image") {
        // Entry 3 records what T2 held before its change; the hash in it leads to the kept copy.
        const QString before = QDir(here.history())
                                   .filePath("images/" +
                                             QJsonDocument::fromJson(lines[2])
                                                 .object()["before"]
                                                 .toObject()["image_sha256"]
                                                 .toString() +
                                             ".bin");
        QByteArray image = readFile(before);
        QCOMPARE(image.size(), 2048);
        // Flipping one bit is sure to change the byte, while the file's name and size stay the
        // same, so only its content can betray it.
        image[40] = char(image[40] ^ 1);
        writeFile(before, image);
    } else {
        writeFile(here.journal(), lines.join('\n') + '\n');
    }
    const Finished verify = here.run({"history", "--verify"}, Channels::Apart);
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(verify.errors.contains(
                 QStringLiteral("Entry %1 (line %2) does not hold").arg(entry).arg(line).toUtf8()),
             verify.errors.constData());
    if (change == "image")
        QVERIFY2(verify.errors.contains("was altered"), verify.errors.constData());
}

// Two commands times four kinds give hosts 1 to 8, each with its own converter. The long line is
// the one kind that is a regular file: it holds a single line one byte over MaxJournalLineBytes.
void TestHistory::aJournalThatIsNoRegularFileSendsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("host");
    int host = 1;
    for (const char* command : {"rollout", "update"})
        for (const char* kind : {"FIFO", "link", "folder", "line too long"})
            QTest::addRow("%s, %s", kind, command) << kind << command << host++;
}

// A change that cannot be recorded is not made: nothing reaches the converter.
void TestHistory::aJournalThatIsNoRegularFileSendsNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, command);
    QFETCH(int, host);
    REQUIRE_ECHO();
    const QString address = QStringLiteral("127.0.151.%1").arg(host);
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    const QByteArray held = imageOf(5, "kt-held", {127, 0, 151, std::uint8_t(host)});
    plant.holds(address, held);
    Workstation here;
    QString rows = QStringLiteral("name,ip\nR1,%1\n").arg(address);
    const QString file = here.root.path() + "/plant.csv";
    writeFile(file, rows.toUtf8());
    // Batch has to run while the journal can still be written, as it makes the configuration R1
    // that both commands send.
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    // The batch recorded its configuration; the journal then gives way to what the case puts.
    QVERIFY(QFile::rename(here.journal(), here.root.path() + "/batch-journal.jsonl"));
    const QString elsewhere = here.root.path() + "/elsewhere";
    writeFile(elsewhere, {});
    // Opening a FIFO for writing normally blocks until someone reads it, and nobody does here, so
    // a command that simply opened the journal would hang instead of refusing.
    if (kind == "FIFO")
        QCOMPARE(::mkfifo(QFile::encodeName(here.journal()).constData(), 0600), 0);
    else if (kind == "link")
        QVERIFY(QFile::link(elsewhere, here.journal()));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(here.journal()));
    else
        writeFile(here.journal(), QByteArray(fleet::MaxJournalLineBytes + 1, 'x') + "\n");

    const Finished run =
        command == "rollout"
            ? here.run({"rollout", file, "--no-firmware", "--no-read-firmware"})
            : here.run({"update", "R1", address, "--no-firmware", "--no-read-firmware"});
    QVERIFY2(run.exitCode == 1, run.output.constData());
    QVERIFY2(run.output.contains(
                 ("Cannot write \"" + QDir::toNativeSeparators(here.journal()) + "\"").toUtf8()),
             run.output.constData());
    QVERIFY2(run.output.contains("nothing was sent to the converter"), run.output.constData());
    QCOMPARE(readFile(plant.fileOf(address)), held);
    // The unchanged file alone would not rule out a transfer that failed or sent the same bytes;
    // the simulator's log shows that no write was even asked for.
    QVERIFY2(!plant.log().contains(" put "), plant.log().constData());
    QCOMPARE(QFileInfo(elsewhere).size(), 0); // a link's target is left alone
}

void TestHistory::theUpdaterRecordsItsChange_data() {
    QTest::addColumn<bool>("dataNamed");
    QTest::addColumn<int>("host");
    QTest::newRow("update, naming the data folder") << true << 8;
    QTest::newRow("the updater started as an older configurator starts it") << false << 9;
}

// Update Device and update go through the updater: it records the change, with or without
// --data (an older configurator's call: the data folder is the one the image lies in).
void TestHistory::theUpdaterRecordsItsChange() {
    QFETCH(bool, dataNamed);
    QFETCH(int, host);
    REQUIRE_ECHO();
    const QString address = QStringLiteral("127.0.152.%1").arg(host);
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    const QByteArray held = imageOf(6, "kt-held", {127, 0, 152, std::uint8_t(host)});
    plant.holds(address, held);
    Workstation here;
    const QString file = here.root.path() + "/plant.csv";
    writeFile(file, QStringLiteral("name,ip\nD1,%1\n").arg(address).toUtf8());
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    // The second form gets no --root, only the path of the image under it. That its change is then
    // found through this Workstation proves that the right data folder was worked out.
    const Finished update =
        dataNamed ? here.run({"update", "D1", address, "--no-firmware", "--no-read-firmware"})
                  : runToEnd(VELMARIX_UPDATER,
                             {"--headless", address, "2007", "NO", "NO", "PW", "PR",
                              here.firmware(), here.root.path() + "/PROJECTS/D1/bin/bank.bin"});
    QVERIFY2(update.exitCode == 0, update.output.constData());
    // Batch's own entry is still in this journal; asked by address, history must leave it out and
    // give the one change.
    const QList<QJsonObject> changes = here.changes(address);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0]["program"].toString(), QStringLiteral("TCP_40853_Update"));
    QCOMPARE(changes[0]["configuration"].toString(), QStringLiteral("D1"));
    QCOMPARE(changes[0]["state"].toString(), QStringLiteral("updated"));
    // The hash of the image held at the start, so the converter was read before anything was sent
    // to it.
    QCOMPARE(changes[0]["before"].toObject()["image_sha256"].toString().toLatin1(),
             sha256Hex(held));
    QCOMPARE(changes[0]["ended"].toObject()["read_back_sha256"].toString().toLatin1(),
             sha256Hex(readFile(plant.fileOf(address))));
}

// rollout --changed reads the converter to compare: that read is its "before", not read again.
void TestHistory::aChangedRolloutRecordsWhatItCompared() {
    REQUIRE_ECHO();
    const QString address = "127.0.149.3";
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    // This must differ from the image batch makes for C1, or --changed would find nothing to send
    // and record no change.
    const QByteArray held = imageOf(4, "kt-held", {127, 0, 149, 3});
    plant.holds(address, held);
    Workstation here;
    const QString file = here.root.path() + "/plant.csv";
    writeFile(file, QStringLiteral("name,ip\nC1,%1\n").arg(address).toUtf8());
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    const Finished rollout =
        here.run({"rollout", file, "--changed", "--no-firmware", "--no-read-firmware"});
    QVERIFY2(rollout.exitCode == 0, rollout.output.constData());
    const QList<QJsonObject> changes = here.changes(address);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0]["before"].toObject()["image_sha256"].toString().toLatin1(),
             sha256Hex(held));
    // The compare's read and the read-back: no third.
    QCOMPARE(plant.log().count(" get bank.bin: 2048 bytes sent"), 2);
}

// Two rollouts, each with its firmware; restore puts back what the converter held before the
// last one, image and firmware, and then, by --entry, what it held before the first.
void TestHistory::restorePutsBackImageAndFirmwareByteForByte() {
    REQUIRE_ECHO();
    const QString address = "127.0.152.1";
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    const QByteArray original = imageOf(3, "kt-original", {127, 0, 152, 1});
    plant.holds(address, original);
    Workstation here;
    const QString file = here.configuredPlant("S", 152, 1);
    QVERIFY(!file.isEmpty());
    // Must be there before the rollout, which runs without --no-firmware and so sends image and
    // firmware together.
    writeFile(here.firmware(), firmwareOf('1'));
    QCOMPARE(here.run({"rollout", file}).exitCode, 0);
    const QByteArray first = readFile(plant.fileOf(address));
    QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmwareOf('1'));
    // A new id makes the second image differ from the first. Were they equal, the restore below
    // would appear to work without putting anything back, which the check after the second rollout
    // rules out.
    QCOMPARE(here.run({"set", "S1", "--id", "44"}).exitCode, 0);
    writeFile(here.firmware(), firmwareOf('2'));
    QCOMPARE(here.run({"rollout", file}).exitCode, 0);
    QVERIFY(readFile(plant.fileOf(address)) != first);
    QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmwareOf('2'));

    // Without --entry, restore undoes the latest change, so the converter must return to what the
    // first rollout left.
    const Finished restore = here.run({"restore", address});
    QVERIFY2(restore.exitCode == 0, restore.output.constData());
    QCOMPARE(readFile(plant.fileOf(address)), first);
    QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmwareOf('1'));

    QList<QJsonObject> changes = here.changes(address);
    // A restore is recorded as a change too: two rollouts and one restore make three. It names the
    // entry of the change it undid, and what it found on the converter is what the second rollout
    // had sent.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes[2]["restores"].toInt(), changes[1]["entry"].toInt());
    QCOMPARE(changes[2]["state"].toString(), QStringLiteral("updated"));
    QCOMPARE(changes[2]["before"].toObject()["image_sha256"],
             changes[1]["sends"].toObject()["image_sha256"]);

    // Reaches back past the later changes to the first one. The number comes from the history's
    // own output, not from counting, so further entries in the journal would not upset it.
    const Finished back =
        here.run({"restore", address, "--entry", QString::number(changes[0]["entry"].toInt())});
    QVERIFY2(back.exitCode == 0, back.output.constData());
    QCOMPARE(readFile(plant.fileOf(address)), original);
    // The first rollout found no known firmware to record, so this restore sends the image alone
    // and the firmware stays as the previous restore left it.
    QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmwareOf('1'));
    changes = here.changes(address);
    QCOMPARE(changes.size(), 4);
    QCOMPARE(changes[3]["sends"].toObject()["firmware_sha256"], QJsonValue()); // none known before
    const Finished verify = here.run({"history", "--verify"});
    QVERIFY2(verify.exitCode == 0, verify.output.constData());
}

// The expected texts contain the address, so a row's host and its message must be changed
// together.
void TestHistory::restoreRefusesWhatItCannotPutBack_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("host");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("it held none before")
        << "none" << 2 << QByteArray("What 127.0.152.2 held before entry 1 is unknown");
    QTest::newRow("the kept image was altered") << "altered" << 3 << QByteArray("was altered");
    QTest::newRow("no change of it recorded")
        << "nothing" << 4 << QByteArray("The history holds no change of 127.0.152.4");
    // The rollout of this row has recorded a change, so it is the number 99 that is refused, not
    // an empty history.
    QTest::newRow("an entry of another converter")
        << "other entry" << 5 << QByteArray("Entry 99 of the history is no change of 127.0.152.5");
}

void TestHistory::restoreRefusesWhatItCannotPutBack() {
    QFETCH(QString, why);
    QFETCH(int, host);
    QFETCH(QByteArray, said);
    REQUIRE_ECHO();
    const QString address = QStringLiteral("127.0.152.%1").arg(host);
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    Workstation here;
    QString rows = QStringLiteral("name,ip\nU1,%1\n").arg(address);
    const QString file = here.root.path() + "/plant.csv";
    writeFile(file, rows.toUtf8());
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    // Entry 1 is the change; the batch's own entry is set aside with its journal.
    QVERIFY(QFile::rename(here.journal(), here.root.path() + "/batch-journal.jsonl"));
    // In the "none" row the converter starts without an image, so the rollout succeeds but has
    // nothing to record as held before.
    if (why != "none")
        plant.holds(address, imageOf(8, "kt-held", {127, 0, 152, std::uint8_t(host)}));
    if (why != "nothing")
        QCOMPARE(here.run({"rollout", file, "--no-firmware", "--no-read-firmware"}).exitCode, 0);
    // Done after the rollout, which keeps the copy, and before the restore, which must notice that
    // its bytes no longer match the hash in its name.
    if (why == "altered") {
        const QString kept =
            QDir(here.history())
                .filePath("images/" +
                          here.changes(address)[0]["before"].toObject()["image_sha256"].toString() +
                          ".bin");
        QByteArray bytes = readFile(kept);
        bytes[100] = char(bytes[100] ^ 0x10);
        writeFile(kept, bytes);
    }
    // Taken after the set-up, as the rollout has stored an image and logged its own put by then;
    // only what restore itself does may count.
    const QByteArray now = readFile(plant.fileOf(address));
    const qsizetype seen = plant.log().size(); // what came before
    const Finished restore = why == "other entry" ? here.run({"restore", address, "--entry", "99"})
                                                  : here.run({"restore", address});
    QCOMPARE(restore.exitCode, 1);
    QVERIFY2(restore.output.contains(said), restore.output.constData());
    QVERIFY2(restore.output.contains("nothing was sent"), restore.output.constData());
    QCOMPARE(readFile(plant.fileOf(address)), now);
    QVERIFY2(!plant.log().mid(seen).contains(" put "), plant.log().constData());
}

// The two rows stop the helper on either side of the transfer; the journal must look the same for
// both, though the converter does not.
void TestHistory::aProgramKilledBetweenTheTwoEntriesLeavesItsOutcomeUnknown_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("host");
    QTest::newRow("once the change was recorded") << "recorded" << 1;
    QTest::newRow("once the image was sent") << "sent" << 2;
}

void TestHistory::aProgramKilledBetweenTheTwoEntriesLeavesItsOutcomeUnknown() {
    QFETCH(QString, when);
    QFETCH(int, host);
    REQUIRE_ECHO();
    const QString address = QStringLiteral("127.0.149.%1").arg(host);
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    const QByteArray held = imageOf(9, "kt-held", {127, 0, 149, std::uint8_t(host)});
    plant.holds(address, held);
    Workstation here;
    QString rows = QStringLiteral("name,ip\nK1,%1\n").arg(address);
    const QString file = here.root.path() + "/plant.csv";
    writeFile(file, rows.toUtf8());
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    QProcess killed;
    // The helper makes the change on the project folder K1 that batch has just written and dies at
    // the point named by the row.
    killed.start(JOURNAL_WRITER, {"update-and-die", here.root.path(),
                                  here.root.path() + "/PROJECTS/K1", address, when});
    QVERIFY(killed.waitForFinished(60000));
    // An ordinary exit would mean the helper was not killed midway, and the checks below would
    // prove nothing.
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);

    const QList<QJsonObject> changes = here.changes(address);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0]["state"].toString(), QStringLiteral("unknown"));
    // The key has to be present with a JSON null: on a const object a missing key reads as
    // undefined, which does not equal QJsonValue().
    QCOMPARE(changes[0]["ended"], QJsonValue());
    QCOMPARE(changes[0]["before"].toObject()["image_sha256"].toString().toLatin1(),
             sha256Hex(held));
    // Killed after "recorded", the converter still holds the old image; after "sent", it no longer
    // does. Both sides of the comparison must agree, so each row checks its own outcome.
    QCOMPARE(readFile(plant.fileOf(address)) == held, when == "recorded");
    // An opening entry with no closing one is a gap in knowledge, not damage, so verify must still
    // pass.
    const Finished verify = here.run({"history", "--verify"});
    QVERIFY2(verify.exitCode == 0, verify.output.constData());
    // What it held before is known, so it can be put back.
    const Finished restore = here.run({"restore", address});
    QVERIFY2(restore.exitCode == 0, restore.output.constData());
    QCOMPARE(readFile(plant.fileOf(address)), held);
}

// Runs the cases under a QCoreApplication, which gives QProcess what it needs without a display.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
