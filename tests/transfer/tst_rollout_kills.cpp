// A table of interrupted runs: a 30-converter rollout (kt40853-sim --fleet on 127.0.167.*)
// killed with SIGKILL at a random moment, 20 times over, alternating between two plans so every
// run changes the images. After each: history --verify holds up to its last whole entry, every
// converter whose image changed (the simulator's files) has its change recorded with what it
// held before, and no entry claims an outcome that did not happen.

#include "HistoryWorkstation.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"

#include "common/Workstation.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>

using namespace velmarix;

namespace {

constexpr int kConverters = 30;
constexpr int kRuns = 20;

QString address(int host) {
    return QStringLiteral("127.0.167.%1").arg(host);
}

} // namespace

class TestRolloutKills : public QObject {
    Q_OBJECT
private slots:
    void killedRolloutsLeaveAnHonestHistory();
};

void TestRolloutKills::killedRolloutsLeaveAnHonestHistory() {
    REQUIRE_ECHO();
    Plant plant(address(1) + "-" + address(kConverters));
    QVERIFY(plant.started());
    for (int host = 1; host <= kConverters; ++host)
        plant.holds(address(host), imageOf(host, "kt-original", {127, 0, 167, std::uint8_t(host)}));
    HistoryWorkstation here;
    const QStringList plans{here.configuredPlant("A", 167, kConverters),
                            here.configuredPlant("B", 167, kConverters)};
    QVERIFY(!plans[0].isEmpty() && !plans[1].isEmpty());
    QRandomGenerator random(34);
    qint64 lastEntry = 0;
    int killedMidway = 0;
    int unknownSeen = 0; // changes whose end the kill kept from being written
    for (int run = 0; run < kRuns; ++run) {
        QHash<QString, QByteArray> before; // address: SHA-256 of its image, empty for none
        for (int host = 1; host <= kConverters; ++host) {
            const QByteArray held = readFile(plant.fileOf(address(host)));
            before.insert(address(host), held.isEmpty() ? QByteArray() : sha256Hex(held));
        }
        // A random moment of the run: once the journal has grown by a random number of its 60
        // entries (or at the start), then a random few milliseconds more; the clock alone would
        // depend on how fast this machine is.
        // (By the journal's size, about 400 bytes an entry: a look at it costs next to nothing.)
        const qint64 bytesBefore = QFileInfo(here.journal()).size();
        const int killAtEntries = random.bounded(2 * kConverters + 1);
        const int killAfterMs = random.bounded(20);
        QProcess rollout;
        rollout.start(QStringLiteral(VELMARIX_CLI),
                      {"--root", here.root.path(), "rollout", plans[run % 2], "--parallel", "8",
                       "--no-firmware", "--no-read-firmware"});
        QVERIFY(rollout.waitForStarted());
        QDeadlineTimer limit(60000);
        while (rollout.state() == QProcess::Running && !limit.hasExpired() &&
               QFileInfo(here.journal()).size() - bytesBefore < 400 * qint64(killAtEntries))
            QThread::usleep(100);
        if (!rollout.waitForFinished(killAfterMs)) {
            ::kill(static_cast<pid_t>(rollout.processId()), SIGKILL);
            QVERIFY(rollout.waitForFinished(10000));
            killedMidway += rollout.exitStatus() == QProcess::CrashExit;
        }
        const QByteArray which = QByteArray("run ") + QByteArray::number(run) + " killed after " +
                                 QByteArray::number(killAtEntries) + " entries and " +
                                 QByteArray::number(killAfterMs) + " ms: ";

        const Finished verify = here.run({"history", "--verify"});
        QVERIFY2(verify.exitCode == 0, (which + verify.output).constData());
        QHash<QString, QJsonObject> changeOf; // this run's change of each address
        qint64 newest = lastEntry;
        for (const QJsonObject& change : here.changes()) {
            const qint64 entry = change["entry"].toInteger();
            if (entry <= lastEntry || change["kind"].toString() != "converter_change")
                continue;
            newest = std::max(newest, change["ended"].isObject()
                                          ? change["ended"].toObject()["entry"].toInteger()
                                          : entry);
            const QString at = change["address"].toString();
            QVERIFY2(!changeOf.contains(at),
                     (which + at.toLatin1() + " changed twice").constData());
            changeOf.insert(at, change);
            // What it held before is what the simulator held.
            const QJsonObject held = change["before"].toObject();
            QCOMPARE(held["image_sha256"].toString().toLatin1(), before.value(at));
            // Updated: the converter holds what was sent, read back.
            if (change["state"].toString() == "updated") {
                const QByteArray now = sha256Hex(readFile(plant.fileOf(at)));
                QCOMPARE(now, change["sends"].toObject()["image_sha256"].toString().toLatin1());
                QCOMPARE(change["ended"].toObject()["read_back_sha256"].toString().toLatin1(), now);
            } else {
                unknownSeen += change["state"].toString() == "unknown";
                QVERIFY2(change["state"].toString() == "unknown" ||
                             change["state"].toString() == "failed",
                         (which + change["state"].toString().toLatin1()).constData());
            }
        }
        for (int host = 1; host <= kConverters; ++host) {
            const QString at = address(host);
            const QByteArray now = sha256Hex(readFile(plant.fileOf(at)));
            if (now == before.value(at))
                continue;
            QVERIFY2(changeOf.contains(at),
                     (which + at.toLatin1() + " changed without its entry").constData());
            QCOMPARE(changeOf[at]["sends"].toObject()["image_sha256"].toString().toLatin1(), now);
        }
        qDebug("%s%lld changes, %lld converters changed", which.constData(),
               qint64(changeOf.size()),
               qint64(std::count_if(changeOf.cbegin(), changeOf.cend(), [&](const QJsonObject& c) {
                   return sha256Hex(readFile(plant.fileOf(c["address"].toString()))) !=
                          before.value(c["address"].toString());
               })));
        lastEntry = newest;
    }
    // The table is of interrupted runs: most of them were.
    QVERIFY2(killedMidway >= kRuns / 2, qPrintable(QString::number(killedMidway)));
    QVERIFY2(unknownSeen > 0, "no kill came between a change's two entries");
}

QTEST_GUILESS_MAIN(TestRolloutKills)
#include "tst_rollout_kills.moc"
