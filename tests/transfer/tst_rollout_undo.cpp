// rollout --undo against simulated converters on loopback (kt40853-sim --fleet): every converter
// a rollout changed put back byte for byte, the firmware too when the history kept the one
// before; one whose "before" is unknown named and left as it is; the undo of a rollout killed
// midway. Addresses 127.0.166.*.

#include "HistoryWorkstation.h"
#include "JsonContract.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include <csignal>

using namespace velmarix;

namespace {

QString address(int host) {
    return QStringLiteral("127.0.166.%1").arg(host);
}

QString runOf(const HistoryWorkstation& here, const QString& at, int change) {
    return here.changes(at).value(change)["rollout"].toString();
}

} // namespace

class TestRolloutUndo : public QObject {
    Q_OBJECT
private slots:
    void undoPutsBackEveryConverterByteForByte();
    void anUnknownRunIsRefused();
    void theUndoOfAKilledRolloutPutsBackWhatItChanged();
};

// Two rollouts, each with its firmware, over four converters (the fourth held no image at
// first). The undo of the second puts back the first's images and its firmware; the undo of the
// first the images held before it, and names the fourth, left as it is.
void TestRolloutUndo::undoPutsBackEveryConverterByteForByte() {
    REQUIRE_ECHO();
    Plant plant(address(1) + "-" + address(4));
    QVERIFY(plant.started());
    QList<QByteArray> original;
    for (int host = 1; host <= 3; ++host) {
        original << imageOf(host, "kt-original", {127, 0, 166, std::uint8_t(host)});
        plant.holds(address(host), original.back());
    }
    HistoryWorkstation here;
    const QString file = here.configuredPlant("U", 166, 4);
    QVERIFY(!file.isEmpty());
    writeFile(here.firmware(), QByteArray(3000, '1'));
    QCOMPARE(here.run({"rollout", file}).exitCode, 0);
    QList<QByteArray> first;
    for (int host = 1; host <= 4; ++host)
        first << readFile(plant.fileOf(address(host)));
    for (int host = 1; host <= 4; ++host)
        QCOMPARE(here.run({"set", QStringLiteral("U%1").arg(host), "--id", "77"}).exitCode, 0);
    writeFile(here.firmware(), QByteArray(3000, '2'));
    QCOMPARE(here.run({"rollout", file, "--parallel", "4"}).exitCode, 0);
    QVERIFY(readFile(plant.fileOf(address(1))) != first[0]);

    const Finished second =
        here.run({"rollout", "--undo", runOf(here, address(1), 1), "--json", "--parallel", "4"},
                 Channels::Apart);
    QVERIFY2(second.exitCode == 0, second.output + second.errors);
    for (int host = 1; host <= 4; ++host) {
        QCOMPARE(readFile(plant.fileOf(address(host))), first[host - 1]);
        QCOMPARE(readFile(plant.fileOf(address(host), "sim40853.sim")), QByteArray(3000, '1'));
    }
    QVERIFY2(jsonContractBroken(second.output).isEmpty(),
             qPrintable(jsonContractBroken(second.output)));
    QList<QJsonObject> rows = HistoryWorkstation::jsonLines(second.output);
    QCOMPARE(rows[0]["sends"].toObject()["firmware_sha256"].toString().toLatin1(),
             sha256Hex(QByteArray(3000, '1')));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.back()["ended"].toString(), QStringLiteral("complete"));
    QCOMPARE(rows.back()["summary"].toObject()["updated"].toInt(), 4);
    QCOMPARE(rows.back()["undoes"].toString(), runOf(here, address(1), 1));
    // Each put-back is recorded as the restore of the change it undoes.
    QList<QJsonObject> changes = here.changes(address(2));
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes[2]["restores"].toInt(), changes[1]["entry"].toInt());
    QCOMPARE(changes[2]["state"].toString(), QStringLiteral("updated"));

    const Finished back = here.run({"rollout", "--undo", runOf(here, address(1), 0), "--json",
                                    "--remaining", here.root.path() + "/left.csv"},
                                   Channels::Apart);
    QCOMPARE(back.exitCode, 1);
    for (int host = 1; host <= 3; ++host)
        QCOMPARE(readFile(plant.fileOf(address(host))), original[host - 1]);
    QCOMPARE(readFile(plant.fileOf(address(4))), first[3]); // left as it is
    QVERIFY2(back.errors.contains("not put back"), back.errors.constData());
    QVERIFY2(jsonContractBroken(back.output).isEmpty(),
             qPrintable(jsonContractBroken(back.output)));
    rows = HistoryWorkstation::jsonLines(back.output);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.back()["ended"].toString(), QStringLiteral("incomplete"));
    QCOMPARE(rows.back()["summary"].toObject()["refused"].toInt(), 1);
    const auto fourth = std::find_if(rows.cbegin(), rows.cend(), [](const QJsonObject& row) {
        return row["address"].toString() == address(4);
    });
    QVERIFY(fourth != rows.cend());
    QCOMPARE((*fourth)["state"].toString(), QStringLiteral("refused"));
    QVERIFY2((*fourth)["reason"].toString().contains("is unknown"),
             qPrintable((*fourth)["reason"].toString()));
    QVERIFY(readFile(here.root.path() + "/left.csv").contains(address(4).toLatin1()));
    QVERIFY(!readFile(here.root.path() + "/left.csv").contains(address(1).toLatin1()));
    QCOMPARE(here.changes(address(4)).size(), 3); // nothing recorded for the one left
    const Finished verify = here.run({"history", "--verify"});
    QVERIFY2(verify.exitCode == 0, verify.output.constData());
}

void TestRolloutUndo::anUnknownRunIsRefused() {
    HistoryWorkstation here;
    const Finished undo = here.run({"rollout", "--undo", "20270101T000000Z-00000000"});
    QCOMPARE(undo.exitCode, 1);
    QVERIFY2(undo.output.contains("no change of rollout 20270101T000000Z-00000000"),
             undo.output.constData());
}

// A rollout of 12, two at a time, killed once some changes are recorded: the undo puts back
// every converter it touched, those whose change never ended too, and nothing else.
void TestRolloutUndo::theUndoOfAKilledRolloutPutsBackWhatItChanged() {
    REQUIRE_ECHO();
    constexpr int kCount = 12;
    Plant plant(address(11) + "-" + address(10 + kCount));
    QVERIFY(plant.started());
    QList<QByteArray> original;
    for (int i = 0; i < kCount; ++i) {
        original << imageOf(i + 1, "kt-original", {127, 0, 166, std::uint8_t(11 + i)});
        plant.holds(address(11 + i), original.back());
    }
    HistoryWorkstation here;
    const QString file = here.configuredPlant("K", 166, kCount, 11);
    QVERIFY(!file.isEmpty());
    QProcess rollout;
    rollout.start(QStringLiteral(VELMARIX_CLI),
                  {"--root", here.root.path(), "rollout", file, "--parallel", "2", "--no-firmware",
                   "--no-read-firmware"});
    QVERIFY(rollout.waitForStarted());
    QDeadlineTimer limit(60000);
    while (readFile(here.journal()).count("\"change_started\"") < 5 && !limit.hasExpired())
        QTest::qWait(5);
    ::kill(static_cast<pid_t>(rollout.processId()), SIGKILL);
    QVERIFY(rollout.waitForFinished(10000));
    QCOMPARE(rollout.exitStatus(), QProcess::CrashExit);

    QList<int> touched;
    for (int i = 0; i < kCount; ++i)
        if (!here.changes(address(11 + i)).isEmpty())
            touched << i;
    QVERIFY(touched.size() >= 5 && touched.size() < kCount);
    const QString run = here.changes(address(11 + touched[0]))[0]["rollout"].toString();
    const Finished undo = here.run({"rollout", "--undo", run, "--json"}, Channels::Apart);
    QVERIFY2(undo.exitCode == 0, undo.output + undo.errors);
    QCOMPARE(HistoryWorkstation::jsonLines(undo.output).size(), touched.size() + 1);
    for (int i = 0; i < kCount; ++i)
        QCOMPARE(readFile(plant.fileOf(address(11 + i))), original[i]);
    const Finished verify = here.run({"history", "--verify"});
    QVERIFY2(verify.exitCode == 0, verify.output.constData());
}

QTEST_GUILESS_MAIN(TestRolloutUndo)
#include "tst_rollout_undo.moc"
