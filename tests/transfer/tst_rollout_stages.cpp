// A rollout that protects the plant: in stages, each started only once the one before ended
// with at most --max-failures failures, and with --restore-on-failure the image a converter held
// before put back when its write or read-back failed. As an engineer runs it, against the
// simulator's faults on loopback (127.0.197.*, each case its own addresses); what each converter
// holds is proven by the simulator's files.

#include "JsonContract.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"
#include "TransferFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace velmarix;

namespace {

const QString kCli = QStringLiteral(VELMARIX_CLI);

// The image the converter at 127.0.197.`last` holds before the rollout.
QByteArray heldBefore(int last) {
    return imageOf(last % 100 + 1, "before" + QByteArray::number(last),
                   {127, 0, 197, static_cast<std::uint8_t>(last)});
}

// Configurations C0.. for 127.0.197.first.., each its own station name, and the plan naming
// them; the converters hold heldBefore.
struct Rollout {
    Rollout(const Plant& plant, int first, int count) {
        QString rows = "name,ip,station_name\n";
        for (int i = 0; i < count; ++i) {
            rows += QStringLiteral("C%1,127.0.197.%2,s%2\n").arg(i).arg(first + i);
            plant.holds(address(first + i), heldBefore(first + i));
        }
        plan = root.path() + "/plant.csv";
        writeFile(plan, rows.toUtf8());
        made = runToEnd(kCli, {"--root", root.path(), "batch", plan}).exitCode == 0;
    }
    static QString address(int last) { return QStringLiteral("127.0.197.%1").arg(last); }
    // The image the rollout sends configuration C`i`.
    QByteArray sent(int i) const {
        return readFile(root.path() + QStringLiteral("/PROJECTS/C%1/bin/bank.bin").arg(i));
    }
    struct Ran {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    Ran run(const QStringList& more) {
        const Finished ran =
            runToEnd(kCli,
                     QStringList{"--root", root.path(), "rollout", plan, "--no-firmware",
                                 "--no-read-firmware", "--retries", "0"} +
                         more,
                     60000, Channels::Apart);
        return {ran.exitCode, QString::fromUtf8(ran.output), QString::fromUtf8(ran.errors)};
    }
    // The history's entries, one object each.
    QList<QJsonObject> history() const {
        QList<QJsonObject> entries;
        QDirIterator found(root.path(), {"journal.jsonl"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            for (const QByteArray& line : readFile(found.next()).split('\n'))
                if (!line.isEmpty())
                    entries << QJsonDocument::fromJson(line).object();
        return entries;
    }
    QTemporaryDir root;
    QString plan;
    bool made = false;
};

// The JSON lines of a run: the rows by name, and the summary.
struct JsonRun {
    explicit JsonRun(const QByteArray& output) {
        for (const QByteArray& line : output.trimmed().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains("summary"))
                summary = object;
            else
                rows.insert(object["name"].toString(), object);
        }
    }
    QMap<QString, QJsonObject> rows;
    QJsonObject summary;
};

} // namespace

class TestRolloutStages : public QObject {
    Q_OBJECT
private slots:
    void aFailedStageStopsTheRollout_data();
    void aFailedStageStopsTheRollout();
    void maxFailuresLetsAStagePass();
    void aFailedWriteIsRestored();
    void withoutTheChoiceNothingIsRestored();
};

void TestRolloutStages::aFailedStageStopsTheRollout_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << 1 << false;
    QTest::newRow("json") << 11 << true;
}

// The first stage's converter refuses its upload: the rollout stops there, the later stages'
// converters are sent nothing (their files as they were), the summary says which stage and why,
// and --remaining holds every row.
void TestRolloutStages::aFailedStageStopsTheRollout() {
    REQUIRE_ECHO();
    QFETCH(int, first);
    QFETCH(bool, json);
    Plant plant(QStringLiteral("127.0.197.%1-127.0.197.%2").arg(first).arg(first + 5),
                {"--refuse-uploads", Rollout::address(first)});
    QVERIFY(plant.started());
    Rollout rollout(plant, first, 6);
    QVERIFY(rollout.made);
    const QString left = rollout.root.path() + "/left.csv";
    const Rollout::Ran ran =
        rollout.run(QStringList{"--stages", "1,50%,100%", "--remaining", left} +
                    (json ? QStringList{"--json"} : QStringList{}));
    QCOMPARE(ran.exitCode, 1);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(readFile(plant.fileOf(Rollout::address(first + i))), heldBefore(first + i));
    QCOMPARE(readFile(left).count('\n'), 7); // the header and every row
    const QString stop = "Stage 1 of 3 stopped the rollout: 1 of its 1 converters failed, where at "
                         "most 0 may. The 2 later stages were not started: nothing was sent to "
                         "their 5 converters.";
    QVERIFY2(ran.errors.contains("Stage 1 of 3: 1 converters"), qPrintable(ran.errors));
    QVERIFY2(!ran.errors.contains("Stage 2 of 3"), qPrintable(ran.errors));
    if (!json) {
        QVERIFY2(ran.output.contains("0 updated, 0 in step, 1 failed, 5 not started\n"),
                 qPrintable(ran.output));
        QVERIFY2(ran.output.contains(stop + "\n"), qPrintable(ran.output));
        QVERIFY2(ran.output.contains("  C5  not started\n"), qPrintable(ran.output));
        return;
    }
    QVERIFY2(jsonContractBroken(ran.output.toUtf8()).isEmpty(),
             qPrintable(jsonContractBroken(ran.output.toUtf8())));
    const JsonRun run(ran.output.toUtf8());
    QCOMPARE(run.rows["C0"]["state"].toString(), "failed");
    QCOMPARE(run.rows["C3"]["state"].toString(), "not_started");
    QCOMPARE(run.summary["ended"].toString(), "incomplete");
    const QJsonObject stage = run.summary["stage"].toObject();
    QCOMPARE(stage, (QJsonObject{{"stages", 3},
                                 {"max_failures", 0},
                                 {"completed", 1},
                                 {"stopped_at", 1},
                                 {"failures", 1},
                                 {"converters", 1},
                                 {"not_started", 5}}));
}

// One failure allowed: the second stage starts and every other converter is updated.
void TestRolloutStages::maxFailuresLetsAStagePass() {
    REQUIRE_ECHO();
    Plant plant("127.0.197.21-127.0.197.24", {"--refuse-uploads", "127.0.197.21"});
    QVERIFY(plant.started());
    Rollout rollout(plant, 21, 4);
    QVERIFY(rollout.made);
    const Rollout::Ran ran = rollout.run({"--stages", "1,100%", "--max-failures", "1", "--json"});
    QCOMPARE(ran.exitCode, 1); // not every converter reached its goal
    QCOMPARE(readFile(plant.fileOf("127.0.197.21")), heldBefore(21));
    for (int i = 1; i < 4; ++i)
        QCOMPARE(readFile(plant.fileOf(Rollout::address(21 + i))), rollout.sent(i));
    QVERIFY2(ran.errors.contains("Stage 2 of 2: 3 converters"), qPrintable(ran.errors));
    const JsonRun run(ran.output.toUtf8());
    QCOMPARE(run.summary["ended"].toString(), "complete");
    QCOMPARE(run.summary["stage"].toObject(),
             (QJsonObject{{"stages", 2}, {"max_failures", 1}, {"completed", 2}}));
    QCOMPARE(run.summary["summary"].toObject()["updated"].toInt(), 3);
    // A bad --max-failures sends nothing.
    const Rollout::Ran refused = rollout.run({"--stages", "1,100%", "--max-failures", "-1"});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.errors.contains("--max-failures takes a number from 0 to 100000"),
             qPrintable(refused.errors));
}

// Each converter a fault: one keeps its first image changed (restored: the image before, read
// back and compared), one always (its restore's read-back differs too: restore failed), one is
// silent once written (restore failed, saying so), one held no configuration (not restored:
// nothing known to put back), and one without a fault (updated, no restore).
void TestRolloutStages::aFailedWriteIsRestored() {
    REQUIRE_ECHO();
    Plant plant("127.0.197.31-127.0.197.35",
                {"--corrupt-first-store", "127.0.197.31", "--corrupt-store",
                 "127.0.197.32,127.0.197.34", "--silent-after-write", "127.0.197.33",
                 "--unconfigured", "127.0.197.34"});
    QVERIFY(plant.started());
    Rollout rollout(plant, 31, 5);
    QVERIFY(rollout.made);
    const Rollout::Ran ran = rollout.run({"--restore-on-failure", "--json"});
    QCOMPARE(ran.exitCode, 1);
    QVERIFY2(jsonContractBroken(ran.output.toUtf8()).isEmpty(),
             qPrintable(jsonContractBroken(ran.output.toUtf8())));
    const JsonRun run(ran.output.toUtf8());
    const auto restore = [&](const QString& name) { return run.rows[name]["restore"].toObject(); };
    QCOMPARE(run.rows["C0"]["state"].toString(), "failed");
    QCOMPARE(restore("C0")["state"].toString(), "restored");
    QCOMPARE(readFile(plant.fileOf("127.0.197.31")), heldBefore(31));
    QVERIFY2(run.rows["C0"]["reason"].toString().contains(
                 "differs from the file sent (2048 bytes read, 2048 expected); restored: the "
                 "image it held before (history entry "),
             qPrintable(run.rows["C0"]["reason"].toString()));

    QCOMPARE(restore("C1")["state"].toString(), "restore_failed");
    QVERIFY2(restore("C1")["reason"].toString().contains("differs from the file sent"),
             qPrintable(restore("C1")["reason"].toString()));
    QVERIFY(readFile(plant.fileOf("127.0.197.32")) != heldBefore(32));

    QCOMPARE(restore("C2")["state"].toString(), "restore_failed");
    QVERIFY2(restore("C2")["reason"].toString().contains("no answer from the device"),
             qPrintable(restore("C2")["reason"].toString()));
    QVERIFY2(run.rows["C2"]["reason"].toString().contains("; restore failed: "),
             qPrintable(run.rows["C2"]["reason"].toString()));
    QCOMPARE(readFile(plant.fileOf("127.0.197.33")), rollout.sent(2));

    QCOMPARE(restore("C3")["state"].toString(), "not_restored");
    QCOMPARE(restore("C3")["reason"].toString(),
             "what it held before is not known (it held no configuration)");

    QCOMPARE(run.rows["C4"]["state"].toString(), "updated");
    QVERIFY(!run.rows["C4"].contains("restore"));
    QCOMPARE(run.summary["restore"].toObject(),
             (QJsonObject{{"restored", 1}, {"restore_failed", 2}, {"not_restored", 1}}));

    // Journaled: each restore names the change it undoes, and ends as it did.
    QMap<qint64, QJsonObject> entries;
    for (const QJsonObject& entry : rollout.history())
        entries.insert(entry["id"].toInteger(), entry);
    for (const QString& name : {QStringLiteral("C0"), QStringLiteral("C1"), QStringLiteral("C2")}) {
        const QJsonObject said = restore(name);
        const QJsonObject started = entries.value(said["entry"].toInteger());
        QCOMPARE(started["kind"].toString(), "change_started");
        QCOMPARE(started["restores"].toInteger(), said["restores"].toInteger());
        QCOMPARE(entries.value(said["restores"].toInteger())["address"], run.rows[name]["address"]);
        bool ended = false;
        for (const QJsonObject& entry : std::as_const(entries))
            if (entry["kind"] == "change_ended" && entry["change"] == said["entry"])
                ended = entry["state"].toString() ==
                        (name == "C0" ? QStringLiteral("updated") : QStringLiteral("failed"));
        QVERIFY2(ended, qPrintable(name));
    }
}

// The text run, without the choice: the converter left changed says so and keeps what it took.
void TestRolloutStages::withoutTheChoiceNothingIsRestored() {
    REQUIRE_ECHO();
    Plant plant("127.0.197.41-127.0.197.41", {"--corrupt-first-store", "127.0.197.41"});
    QVERIFY(plant.started());
    Rollout rollout(plant, 41, 1);
    QVERIFY(rollout.made);
    const Rollout::Ran ran = rollout.run({});
    QCOMPARE(ran.exitCode, 1);
    QVERIFY2(ran.output.contains("C0  127.0.197.41  failed: bank.bin on the device differs"),
             qPrintable(ran.output));
    QVERIFY(!ran.output.contains("restore"));
    QVERIFY(readFile(plant.fileOf("127.0.197.41")) != heldBefore(41));
}

QTEST_GUILESS_MAIN(TestRolloutStages)
#include "tst_rollout_stages.moc"
