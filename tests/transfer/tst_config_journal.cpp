// Configurations and GSD files in the plant's history, as an engineer writes them with
// velmarix-cli: each of new, set, batch, pull and gsd recorded before it is written; a journal
// that cannot take the entry (no regular file, a full disk) leaves every file as it was; the
// last GSD file recorded holding back a rollout and a batch whose byte counts differ from it.
// Converters are simulated on 127.0.154.*.

#include "JournalEntries.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"
#include "SmallDisk.h"
#include "fleet/Journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

using namespace velmarix;

namespace {

// VELMARIX_CLI has to be a string literal given by the build, since QStringLiteral takes nothing
// else.
const QString kCli = QStringLiteral(VELMARIX_CLI);

// A folder of the plant's files and the command line run on it. Each run is a process of its own,
// so whatever one command passes to the next goes through the files under `at`, and entries()
// reads the journal afresh on each call.
struct Workstation {
    explicit Workstation(const QString& folder = {})
        : at(folder.isEmpty() ? root.path() : folder) {}
    Finished run(const QStringList& arguments) const {
        return runToEnd(kCli, QStringList{"--root", at} + arguments, 60000);
    }
    QString path(const QString& relative) const { return at + "/" + relative; }
    QString journal() const { return fleet::journalPath(path("HISTORY")); }
    QList<QJsonObject> entries() const { return testing::journalEntries(at); }
    // Has to stay declared before `at`: members are initialised in the order of declaration, and
    // `at` takes its path from here when no folder is given. The folder is removed with the
    // object, so nothing may use its paths afterwards.
    QTemporaryDir root;
    QString at;
};

// Gives the new value as text whether the journal holds a number or a string, so 32 and "32"
// compare alike; QJsonValue::toString() alone would give an empty string for a number. A setting
// that the entry does not list gives "(unchanged)", which also tells it from one set to empty
// text.
QString settingTo(const QJsonObject& entry, const QString& setting) {
    for (const QJsonValue& change : entry["changes"].toArray())
        if (change["setting"].toString() == setting)
            return change["to"].toVariant().toString();
    return QStringLiteral("(unchanged)");
}

} // namespace

class TestConfigJournal : public QObject {
    Q_OBJECT
private slots:
    void eachWriteIsRecordedFirst_data();
    void eachWriteIsRecordedFirst();
    void pullIsRecordedFirst();
    void aJournalThatCannotTakeTheEntryChangesNothing_data();
    void aJournalThatCannotTakeTheEntryChangesNothing();
    void aFullDiskWhileRecordingChangesNothing_data();
    void aFullDiskWhileRecordingChangesNothing();
    void aRolloutAfterTheGsdFileKeepsToItsByteCounts();
};

// An argument beginning with "@" stands for a path in the case's own folder. That folder does not
// exist yet when the rows are built, so the test puts the path in.
void TestConfigJournal::eachWriteIsRecordedFirst_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("kinds"); // of the entries it adds, "kind/how" or "kind"
    QTest::newRow("new") << QStringList{"new", "N1"} << QStringList{"configuration_written/new"};
    QTest::newRow("set") << QStringList{"set", "A", "--bytes-in", "32"}
                         << QStringList{"configuration_written/set"};
    // Two entries, because plant.csv has two rows: one changes A, the other makes B.
    QTest::newRow("batch") << QStringList{"batch", "@plant.csv"}
                           << QStringList{"configuration_written/batch",
                                          "configuration_written/batch"};
    // The kinds are listed in journal order: the entries of both configurations come first, then
    // those of both GSD files.
    QTest::newRow("batch --gsd-dir")
        << QStringList{"batch", "@plant.csv", "--gsd-dir", "@gsd"}
        << QStringList{"configuration_written/batch", "configuration_written/batch", "gsd_written",
                       "gsd_written"};
    QTest::newRow("gsd") << QStringList{"gsd", "A", "-o", "@A.gsd"} << QStringList{"gsd_written"};
}

void TestConfigJournal::eachWriteIsRecordedFirst() {
    QFETCH(QStringList, command);
    QFETCH(QStringList, kinds);
    Workstation here;
    QCOMPARE(here.run({"new", "A"}).exitCode, 0);
    QCOMPARE(here.run({"set", "A", "--ip", "10.1.1.1", "--station-name", "a"}).exitCode, 0);
    writeFile(here.path("plant.csv"),
              "name,ip,station_name,bytes_in\nA,10.1.1.2,a,16\nB,10.1.1.3,b,24\n");
    // The two commands above leave one entry each. Everything from this index on was added by the
    // command under test.
    const qsizetype before = here.entries().size();
    QCOMPARE(before, 2);
    // QFETCH made a local copy of the row, so the arguments can be rewritten in place: "@gsd"
    // becomes the path of gsd in this workstation's folder.
    for (QString& argument : command)
        if (argument.startsWith('@'))
            argument = here.path(argument.mid(1));
    const Finished run = here.run(command);
    QVERIFY2(run.exitCode == 0, run.output.constData());

    const QList<QJsonObject> entries = here.entries();
    QStringList added;
    for (qsizetype i = before; i < entries.size(); ++i)
        added << entries[i]["kind"].toString() +
                     (entries[i].contains("how") ? "/" + entries[i]["how"].toString() : QString());
    // Compares number, kind and order at once, so an extra entry fails the case just as a missing
    // one does.
    QCOMPARE(added, kinds);
    for (qsizetype i = before; i < entries.size(); ++i) {
        const QJsonObject& entry = entries[i];
        QCOMPARE(entry["program"].toString(), QStringLiteral("velmarix-cli"));
        if (entry["kind"] == QStringLiteral("gsd_written")) {
            // What the entry says is the file as it stands.
            const QByteArray file = readFile(entry["path"].toString());
            QVERIFY(!file.isEmpty());
            QCOMPARE(entry["file_bytes"].toInteger(), file.size());
            QCOMPARE(entry["sha256"].toString(),
                     QString::fromLatin1(
                         QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex()));
            QCOMPARE(entry["bytes_out"].toInt(), 244); // the dialog's default
        }
    }
    if (command.front() == "set")
        QCOMPARE(settingTo(entries.last(), "bytes_in"), QStringLiteral("32"));
    if (command.front() == "batch") {
        // A's settings that changed, B's all (it is new).
        QCOMPARE(settingTo(entries[before], "ip"), QStringLiteral("10.1.1.2"));
        QCOMPARE(settingTo(entries[before], "station_name"), QStringLiteral("(unchanged)"));
        QCOMPARE(entries[before + 1]["changes"].toArray().size(), 7);
    }
    // The fourth added entry is the GSD file of the second row, B, whose bytes_in in the CSV is
    // 24; A's would be 16.
    if (command.size() > 2 && command[2] == "--gsd-dir")
        QCOMPARE(entries[before + 3]["bytes_in"].toInt(), 24);
    const Finished verify = here.run({"history", "--verify"});
    QVERIFY2(verify.exitCode == 0, verify.output.constData());
}

void TestConfigJournal::pullIsRecordedFirst() {
    const QString address = QStringLiteral("127.0.154.1");
    // The range begins and ends at the same address, so the plant has this one converter.
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    // The image must be in place before the pull: the station name and address checked below are
    // the ones put into it here.
    plant.holds(address, imageOf(7, "kt-pulled", {127, 0, 154, 1}));
    Workstation here;
    const Finished pull = here.run({"pull", address, "P1"});
    QVERIFY2(pull.exitCode == 0, pull.output.constData());
    const QList<QJsonObject> entries = here.entries();
    // The workstation starts empty, so the pull's own entry is the only one.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0]["how"].toString(), QStringLiteral("pull"));
    QCOMPARE(entries[0]["configuration"].toString(), QStringLiteral("P1"));
    QCOMPARE(settingTo(entries[0], "station_name"), QStringLiteral("kt-pulled"));
    QCOMPARE(settingTo(entries[0], "ip"), QStringLiteral("127.0.154.1"));
    QCOMPARE(here.run({"history", "--verify"}).exitCode, 0);
}

void TestConfigJournal::aJournalThatCannotTakeTheEntryChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    // Every kind of unusable journal is crossed with every command, 16 rows in all. The plain C
    // strings arrive in the QString columns because QTest converts them.
    for (const char* kind : {"FIFO", "link", "folder", "line too long"})
        for (const char* command : {"new", "set", "batch", "gsd"})
            QTest::addRow("%s, %s", kind, command) << kind << command;
}

void TestConfigJournal::aJournalThatCannotTakeTheEntryChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, command);
    Workstation here;
    QCOMPARE(here.run({"new", "A"}).exitCode, 0);
    QCOMPARE(here.run({"set", "A", "--ip", "10.1.1.1", "--station-name", "a"}).exitCode, 0);
    // Kept to show after the refused command that A's configuration is the same byte for byte.
    const QByteArray parGen = readFile(here.path("PROJECTS/A/ParGen.xml"));
    QVERIFY(!parGen.isEmpty());
    // Their entries are set aside: the journal gives way to what the case puts there.
    QVERIFY(QDir().mkpath(here.path("HISTORY")));
    // The path has to be free first: mkfifo, link and mkdir all fail on a name that is already
    // taken.
    QFile::rename(here.journal(), here.path("set-aside.jsonl"));
    const QString elsewhere = here.path("elsewhere");
    // Made empty, so any byte found in it at the end would have been written through the link.
    writeFile(elsewhere, {});
    // A FIFO is the case that could hang, as a plain open for writing waits until somebody reads.
    // The last kind is a regular file whose single line is one byte longer than
    // MaxJournalLineBytes.
    if (kind == "FIFO")
        QCOMPARE(::mkfifo(QFile::encodeName(here.journal()).constData(), 0600), 0);
    else if (kind == "link")
        QVERIFY(QFile::link(elsewhere, here.journal()));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(here.journal()));
    else
        writeFile(here.journal(), QByteArray(fleet::MaxJournalLineBytes + 1, 'x') + "\n");
    // A is changed and B would be new, so the batch has both an old file to leave alone and a
    // folder it must not make.
    writeFile(here.path("plant.csv"), "name,ip,station_name\nA,10.1.1.2,a\nB,10.1.1.3,b\n");

    QStringList arguments;
    if (command == "new")
        arguments = {"new", "N1"};
    else if (command == "set")
        arguments = {"set", "A", "--bytes-in", "32"};
    else if (command == "batch")
        arguments = {"batch", here.path("plant.csv"), "--gsd-dir", here.path("gsd")};
    else
        arguments = {"gsd", "A", "-o", here.path("A.gsd")};
    const Finished run = here.run(arguments);
    QVERIFY2(run.exitCode == 1, run.output.constData());
    QVERIFY2(run.output.contains("was not written: the change could not be recorded"),
             run.output.constData());
    QVERIFY2(run.output.contains(QDir::toNativeSeparators(here.journal()).toUtf8()),
             run.output.constData());
    // The old files kept, nothing new made.
    QCOMPARE(readFile(here.path("PROJECTS/A/ParGen.xml")), parGen);
    // These checks run for every command, though each row could make only some of the files.
    QVERIFY(!QFileInfo::exists(here.path("PROJECTS/N1")));
    QVERIFY(!QFileInfo::exists(here.path("PROJECTS/B")));
    // A folder that does not exist lists no files either, so this passes whether or not the
    // command made an empty gsd folder.
    QVERIFY(QDir(here.path("gsd")).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(here.path("A.gsd")));
    QCOMPARE(QFileInfo(elsewhere).size(), 0); // a link's target is left alone
}

void TestConfigJournal::aFullDiskWhileRecordingChangesNothing_data() {
    QTest::addColumn<bool>("journalFits"); // the entry still fits in the journal's last block
    QTest::newRow("the entry cannot be recorded") << false;
    QTest::newRow("recorded, then the write fails") << true;
}

void TestConfigJournal::aFullDiskWhileRecordingChangesNothing() {
    QFETCH(bool, journalFits);
    // Declared before the workstation that uses its path, so it outlives it.
    const testing::SmallDisk disk;
    // The case needs a small disk of its own to fill; where none can be mounted it is skipped, not
    // failed.
    if (!disk.mounted())
        QSKIP(disk.skipReason());
    Workstation here(disk.path());
    QCOMPARE(here.run({"new", "A"}).exitCode, 0);
    QCOMPARE(here.run({"set", "A", "--station-name", "a"}).exitCode, 0);
    const QByteArray parGen = readFile(here.path("PROJECTS/A/ParGen.xml"));
    // A journal of no block yet has no room left once the disk is full.
    if (!journalFits)
        QVERIFY(QFile::remove(here.journal()));
    // Read after the removal above and before the disk is filled, so it is the exact state that a
    // refused entry has to leave behind.
    const QByteArray journal = readFile(here.journal());
    // From here on no new block can be had. A journal that already has a block can still grow
    // within it, which is how the entry gets recorded in one row while writing the configuration
    // fails.
    disk.fill();
    const Finished run = here.run({"set", "A", "--bytes-in", "32"});
    QVERIFY2(run.exitCode == 1, run.output.constData());
    QCOMPARE(readFile(here.path("PROJECTS/A/ParGen.xml")), parGen);
    // Frees the space again, so the history commands below do not run on a full disk.
    QFile::remove(disk.path() + "/filler");
    if (!journalFits) {
        QVERIFY2(run.output.contains("was not written: the change could not be recorded"),
                 run.output.constData());
        QCOMPARE(readFile(here.journal()), journal);
        return;
    }
    // The entry went first; the one after it says the write failed, and history shows it so.
    QVERIFY2(run.output.contains("No space left on device"), run.output.constData());
    const QList<QJsonObject> entries = here.entries();
    // Two entries from the preparation, one for the change that was attempted, and one saying that
    // it failed.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[2]["how"].toString(), QStringLiteral("set"));
    QCOMPARE(entries[3]["kind"].toString(), QStringLiteral("write_failed"));
    // The failure points back to the entry it belongs to by its id; the earlier entry stays in the
    // journal.
    QCOMPARE(entries[3]["entry"].toInt(), entries[2]["id"].toInt());
    const Finished history = here.run({"history", "A"});
    QVERIFY2(history.output.contains("configuration set (1 settings)") &&
                 history.output.contains("failed: Cannot write"),
             history.output.constData());
    const Finished verify = here.run({"history", "--verify"});
    // A failed write is a regular part of the history: all four entries must still verify.
    QVERIFY2(verify.exitCode == 0 && verify.output.startsWith("4 entries hold"),
             verify.output.constData());
}

void TestConfigJournal::aRolloutAfterTheGsdFileKeepsToItsByteCounts() {
    REQUIRE_ECHO();
    const QString address = QStringLiteral("127.0.154.2");
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    // Kept so that the converter's file can be compared with it, unchanged after the refused
    // rollout and changed after the one let through.
    const QByteArray held = imageOf(5, "kt-held", {127, 0, 154, 2});
    plant.holds(address, held);
    Workstation here;
    // The PLC is engineered with G1's GSD file of counts A (in 8, out 4)...
    writeFile(here.path("plant.csv"), "name,ip,station_name,bytes_in,bytes_out\n"
                                      "G1,127.0.154.2,g1,8,4\n");
    QCOMPARE(here.run({"batch", here.path("plant.csv")}).exitCode, 0);
    // Records 8 in and 4 out as the last GSD file's counts, which the later commands are measured
    // against.
    QCOMPARE(here.run({"gsd", "G1", "-o", here.path("G1.gsd")}).exitCode, 0);
    // ...then the configuration is set to B.
    QCOMPARE(here.run({"set", "G1", "--bytes-in", "16"}).exitCode, 0);
    // Only the name is given, so the byte counts come from the stored configuration, now 16 in and
    // 4 out.
    writeFile(here.path("rollout.csv"), "name\nG1\n");

    const Finished refused =
        here.run({"rollout", here.path("rollout.csv"), "--no-firmware", "--no-read-firmware"});
    QVERIFY2(refused.exitCode == 1, refused.output.constData());
    QVERIFY2(refused.output.contains(
                 "column \"bytes_in\": bytes in 16 and out 4 differ from the last GSD file"),
             refused.output.constData());
    QVERIFY2(refused.output.contains("--gsd-changed"), refused.output.constData());
    QCOMPARE(readFile(plant.fileOf(address)), held);
    // A batch giving the counts anew is held back by the same rule.
    writeFile(here.path("again.csv"), "name,bytes_in\nG1,12\n");
    const Finished batch = here.run({"batch", here.path("again.csv"), "--json"});
    QVERIFY2(batch.exitCode == 1 && batch.output.contains("\"rule\":\"bytes_differ_from_gsd\""),
             batch.output.constData());

    // The same rollout as the refused one, with --gsd-changed added: that option alone makes the
    // difference between exit code 1 and 0.
    const Finished let = here.run({"rollout", here.path("rollout.csv"), "--gsd-changed",
                                   "--no-firmware", "--no-read-firmware"});
    QVERIFY2(let.exitCode == 0, let.output.constData());
    QVERIFY(readFile(plant.fileOf(address)) != held);
    // Once the GSD file of counts B is written, the rollout needs no word.
    QCOMPARE(here.run({"gsd", "G1", "-o", here.path("G1.gsd"), "--force"}).exitCode, 0);
    const Finished again =
        here.run({"rollout", here.path("rollout.csv"), "--no-firmware", "--no-read-firmware"});
    QVERIFY2(again.exitCode == 0, again.output.constData());
    // The journal has to hold together after the whole mix of refused, allowed and repeated
    // commands.
    QCOMPARE(here.run({"history", "--verify"}).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestConfigJournal)
#include "tst_config_journal.moc"
