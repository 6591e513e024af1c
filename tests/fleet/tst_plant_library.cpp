// The plant library's rules without a network: plans, the name a pull may take, and how work
// that was stopped before it began reports its end.
#include "fleet/AuditWork.h"
#include "fleet/PlantPlan.h"
#include "fleet/PlantSummary.h"
#include "fleet/PullWork.h"
#include "fleet/RolloutWork.h"
#include "fleet/ScanWork.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <mutex>

using namespace velmarix;
using namespace velmarix::fleet;

namespace {

// Every piece of news, as a driver would hear it.
class Heard : public PlantNews {
public:
    // The lock lets rows be reported from several threads. The tests read the count without it,
    // which is sound only after run() has returned.
    void row(const RowNews&) override {
        const std::lock_guard lock(mutex);
        ++rows;
    }
    void end(const WorkEnd& ended) override { this->ended = ended; }
    std::mutex mutex;
    int rows = 0;
    // Empty until end() is called, so a test can tell an end that was never reported from one that
    // was.
    std::optional<WorkEnd> ended;
};

// A stop asked before the work begins: the first Ctrl-C, or the first press of Stop.
struct Stopped {
    // Only the first source is triggered: nothing new may begin, but running work is not told to
    // break off.
    Stopped() { noNewWork.request_stop(); }
    StopTokens tokens() const { return {noNewWork.get_token(), stopRunning.get_token()}; }
    std::stop_source noNewWork;
    std::stop_source stopRunning;
};

// Returned by value, so a test can replace a text in its own copy without touching the others.
LangStrings english() {
    LangStrings texts;
    texts.Load_Default_Lang();
    return texts;
}

} // namespace

// No test here needs a converter to answer: the work is either stopped before it begins or only
// planned and prepared.
class TestPlantLibrary : public QObject {
    Q_OBJECT
private slots:
    void oneConfigurationForTwoConverters();
    void refusalsAreWordedByTheTextsGiven();
    void theNameAPullMayTake_data();
    void theNameAPullMayTake();
    void workStoppedBeforeItBeganSaysSo();
    void aRolloutThatWouldSendNothingIsRefused();
    void theSummarySaysHowTheWorkEnded_data();
    void theSummarySaysHowTheWorkEnded();
};

void TestPlantLibrary::oneConfigurationForTwoConverters() {
    QTemporaryDir projects;
    QVERIFY(QDir(projects.path()).mkdir("D2"));
    const PlantPlan plan =
        planFromPicks({{"D2", 0x7F00DB01}, {"D2", 0x7F00DB02}}, projects.path(), english(), true);
    QVERIFY(plan.targets.isEmpty());
    QCOMPARE(plan.refusals.size(), 2); // the first: no ParGen.xml to send
    // The second refusal names the converter that took the name first, so the user can see which
    // two picks clash.
    QCOMPARE(refusalLine(plan.refusals[1], english()),
             QString("D2: the name is given twice (the converter at 127.0.219.1 too)"));
}

void TestPlantLibrary::refusalsAreWordedByTheTextsGiven() {
    QTemporaryDir projects;
    LangStrings texts = english();
    // A wording found in no default language: if it turns up in the line, the text came from the
    // strings passed in and not from a fixed one.
    texts.setText(text::PlanNoConfiguration, "keine solche Konfiguration");
    const PlantPlan plan = planFromNames({"Z"}, projects.path(), texts);
    QCOMPARE(plan.refusals.size(), 1);
    QCOMPARE(refusalLine(plan.refusals.front(), texts), QString("Z: keine solche Konfiguration"));
}

void TestPlantLibrary::theNameAPullMayTake_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("refusal"); // 0: taken
    QTest::newRow("a new name") << "B" << false << 0;
    // Replacing is allowed here, and for "CON" below, to show that it lifts only the refusal of an
    // existing name and not the rules for the name itself.
    QTest::newRow("empty") << "" << true << int(text::NameEmpty);
    QTest::newRow("a Windows device name") << "CON" << true << int(text::NameNotValid);
    // Windows drops a trailing dot, so "B." and "B" would end up as the same folder there.
    QTest::newRow("a trailing dot") << "B." << false << int(text::NameNotValid);
    QTest::newRow("an existing one") << "A" << false << int(text::NameExists);
    QTest::newRow("an existing one, replaced") << "A" << true << 0;
}

// The rule of the configurations' names, as batch, the main window and both pulls apply it.
void TestPlantLibrary::theNameAPullMayTake() {
    QFETCH(QString, name);
    QFETCH(bool, replace);
    QFETCH(int, refusal);
    QTemporaryDir projects;
    // This is the "A" that the last two rows find already there.
    QVERIFY(QDir(projects.path()).mkdir("A"));
    const Status checked = checkPullName(projects.path(), name, replace);
    // Zero stands for "taken", so the text number is compared only where a refusal is expected.
    QCOMPARE(checked.ok(), refusal == 0);
    if (refusal != 0)
        QCOMPARE(checked.textNumber(), std::optional<int>(refusal));
}

void TestPlantLibrary::workStoppedBeforeItBeganSaysSo() {
    const Stopped stop;
    Heard scanned;
    ScanWork scan({0x7F00F805, 0x7F00F806, 0x7F00F807}, {}); // 127.0.248.5-7, never reached
    // The end is given twice, as the return value and through end(); both are checked, since a
    // driver may rely on either.
    const WorkEnd scanEnd = scan.run(stop.tokens(), scanned);
    QCOMPARE(scanned.rows, 0);
    QCOMPARE(scanEnd.notDone, 3);
    QCOMPARE(scanEnd.id(), QString("interrupted"));
    QVERIFY(scanned.ended && scanned.ended->id() == "interrupted");
    // Addresses never tried still get a state, so the counts add up to the whole list of three.
    QCOMPARE(scan.counts()[PlantState::NotLookedAt], 3);

    // The first value is the line the target came from, 2 and 3 here, and it is what linesLeft()
    // returns below.
    const QList<PlantTarget> targets{{2, "A", "/nowhere/A", 0x7F00F805, {}},
                                     {3, "B", "/nowhere/B", 0x7F00F806, {}}};
    Heard audited;
    AuditWork audit(targets);
    QCOMPARE(audit.run(stop.tokens(), audited).notDone, 2);
    QCOMPARE(audited.rows, 0);

    Heard updated;
    RolloutWork rollout(targets, {});
    const WorkEnd rolloutEnd = rollout.run(stop.tokens(), updated);
    QCOMPARE(updated.rows, 0);
    QCOMPARE(rolloutEnd.notDone, 2);
    // Nothing failed, yet the goal is not reached: targets that were never begun count against it.
    QVERIFY(!rollout.allReachedGoal());
    QCOMPARE(rollout.linesLeft(), (QSet<int>{2, 3})); // what --remaining writes
    QCOMPARE(rollout.tally().done.load(), 0);
}

void TestPlantLibrary::aRolloutThatWouldSendNothingIsRefused() {
    RolloutSettings settings;
    settings.options = {false, false, false, true};
    RolloutWork rollout({}, settings);
    // The refusal comes from prepare(), so it is known before run() is ever called.
    QCOMPARE(rollout.prepare().status.textNumber(), std::optional<int>(text::PlantNothingToSend));

    // Asked for the firmware, but MASTER holds none: skipped, and so nothing would be sent.
    QTemporaryDir master;
    settings.options = {true, true, false, false};
    // Points into a temporary folder that stays empty, so the file is certain to be absent.
    settings.firmwarePath = master.filePath("sim40853.sim");
    RolloutWork withoutFirmware({}, settings);
    const RolloutFirmware firmware = withoutFirmware.prepare();
    QCOMPARE(firmware.status.textNumber(), std::optional<int>(text::PlantNothingToSend));
    // The refusal does not hide its cause: the skipped file is still named, with the platform's
    // own separators.
    QCOMPARE(firmware.skipped, QDir::toNativeSeparators(settings.firmwarePath));
}

void TestPlantLibrary::theSummarySaysHowTheWorkEnded_data() {
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("notDone");
    QTest::addColumn<QString>("ended");
    QTest::newRow("every row") << false << 0 << 0 << "complete";
    QTest::newRow("rows not done") << false << 0 << 2 << "incomplete";
    // A stop outranks the count: with no row left undone the work still ends as "interrupted",
    // while undone rows without a stop give "incomplete".
    QTest::newRow("Stop, every row done") << true << 0 << 0 << "interrupted";
    QTest::newRow("Ctrl-C") << true << int(SIGINT) << 1 << "interrupted";
}

void TestPlantLibrary::theSummarySaysHowTheWorkEnded() {
    QFETCH(bool, stopped);
    QFETCH(int, signal);
    QFETCH(int, notDone);
    QFETCH(QString, ended);
    StateCounts counts;
    // One row is counted in every case, so the total stays 1 even where two rows were not done.
    counts.add(PlantState::InStep);
    const QJsonObject summary =
        summaryJson(counts, {PlantState::InStep}, WorkEnd{stopped, signal, notDone, {}});
    QCOMPARE(summary.value("ended").toString(), ended);
    QCOMPARE(summary.value("total").toInt(), 1);
    // The key is left out when there was no signal, which is how a press of Stop differs from
    // Ctrl-C in the summary.
    QCOMPARE(summary.contains("signal"), signal != 0);
    if (signal == SIGINT)
        QCOMPARE(summary.value("signal").toString(), QString("Ctrl-C"));
}

QTEST_GUILESS_MAIN(TestPlantLibrary)
#include "tst_plant_library.moc"
