// The Plant window's history against simulated converters on loopback (kt40853-sim --fleet): a
// row's changes in its detail, Restore… asking what it puts back and putting it back byte for
// byte off the window's thread, a "before" unknown named with nothing sent. 127.0.168.*.

#include "ConfiguratorFixture.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"

#include "common/Ipv4Text.h"
#include "common/Workstation.h"
#include "gui/plant/PlantRestore.h"
#include "gui/plant/PlantTableModel.h"
#include "gui/plant/PlantWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>

using namespace velmarix;
using velmarix::gui::PlantRestore;
using velmarix::gui::PlantWindow;

namespace {

// Pairs the window under test with the command-line program, both working on the fixture's folder.
// That lets a test make a change with one and read it back through the other: the rollout comes
// from the program and shows in the window, and the window's restore shows in the program's
// history.
class Workstation : public Configurator {
public:
    Workstation() { start(); }
    PlantWindow& plant() { return *window->plantWindow(); }
    Finished cli(const QStringList& arguments, Channels channels = Channels::Merged) const {
        return runToEnd(QStringLiteral(VELMARIX_CLI),
                        QStringList{"--root", folder.path()} + arguments, 120000, channels);
    }
    // True means only that the work ended within 60 seconds, not that a converter was found. The
    // spy is attached before scan() so that a signal emitted early still counts.
    bool scanned(const QString& range) {
        QSignalSpy finished(&plant(), &PlantWindow::workFinished);
        plant().E_Range->setText(range);
        plant().scan();
        return finished.wait(60000);
    }
    // Needs a well-formed dotted address, since the parsed result is dereferenced unchecked.
    // Clearing first keeps an earlier selection from staying beside the new row.
    void select(const QString& address) {
        plant().Grid_Plant->clearSelection();
        plant().selectAddress(*dottedDecimalAddress(address), true);
    }
    // Parses one JSON object per output line, in the order printed. The channels are kept apart so
    // that error text can't land among the JSON lines. The split leaves an empty piece after a
    // final newline, which is skipped, but a line that isn't valid JSON would still add an empty
    // object and so count in size(). The exit code isn't looked at.
    QList<QJsonObject> changes(const QString& address) const {
        QList<QJsonObject> rows;
        for (const QByteArray& line :
             cli({"history", address, "--json"}, Channels::Apart).output.split('\n'))
            if (!line.isEmpty())
                rows << QJsonDocument::fromJson(line).object();
        return rows;
    }
};

} // namespace

class TestPlantRestore : public QObject {
    Q_OBJECT
private slots:
    void theDetailShowsTheHistoryAndRestorePutsBack();
    void aBeforeUnknownIsNamedAndLeft();
};

void TestPlantRestore::theDetailShowsTheHistoryAndRestorePutsBack() {
    REQUIRE_ECHO();
    const QString address = "127.0.168.1";
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    const QByteArray original = imageOf(5, "kt-before", {127, 0, 168, 1});
    // The image has to be in place before the rollout, so that the history has a known "before" to
    // put back.
    plant.holds(address, original);
    Workstation here;
    here.write("plant.csv", "name,ip,station_name\nR1,127.0.168.1,r1\n");
    QCOMPARE(here.cli({"batch", here.path("plant.csv")}).exitCode, 0);
    QCOMPARE(here.cli({"rollout", here.path("plant.csv"), "--no-firmware", "--no-read-firmware"})
                 .exitCode,
             0);
    const QByteArray sent = readFile(plant.fileOf(address));
    // If the rollout had left the image unchanged, the later comparisons with sent and original
    // could not tell a restore from no action.
    QVERIFY(sent != original);
    QVERIFY(here.scanned(address + "-" + address));

    // The detail: the row's cells, then its changes (when, who, outcome).
    here.select(address);
    QSignalSpy shown(&here.plant().restore(), &PlantRestore::detailShown);
    // front() needs a selected row, so the scan and select() must come first.
    here.plant().showDetail(here.plant().Grid_Plant->selectionModel()->selectedRows().front());
    QVERIFY(shown.wait(10000));
    const QString detail = here.prompts.notes.back();
    const QJsonObject change = here.changes(address).front();
    QVERIFY2(detail.contains("History"), qPrintable(detail));
    QVERIFY2(detail.contains(change["time"].toString()), qPrintable(detail));
    QVERIFY2(detail.contains(change["user"].toString() + "@"), qPrintable(detail));
    QVERIFY2(detail.contains("updated (configuration R1)"), qPrintable(detail));

    // Asked no: nothing sent.
    here.prompts.answers.push_back(false);
    // One spy serves both clicks, as a declined restore also emits restoreEnded. After the second
    // click back() is therefore the newer emission.
    QSignalSpy ended(&here.plant().restore(), &PlantRestore::restoreEnded);
    here.plant().restore().button()->click();
    QVERIFY(ended.wait(10000));
    QCOMPARE(readFile(plant.fileOf(address)), sent);
    const QString question = here.prompts.questions.back();
    QVERIFY2(question.contains(address), qPrintable(question));
    // The question shows a shortened hash, so only the first 12 hex digits are compared.
    QVERIFY2(question.contains(QString::fromLatin1(sha256Hex(original)).left(12)),
             qPrintable(question));
    QVERIFY2(question.contains("configuration R1"), qPrintable(question));
    QVERIFY2(question.contains(change["time"].toString()), qPrintable(question));
    QVERIFY2(question.contains(change["user"].toString() + "@"), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("entry %1").arg(change["entry"].toInt())),
             qPrintable(question));

    // Asked yes: put back off the window's thread, the actions off meanwhile, recorded.
    here.prompts.answers.push_back(true);
    here.plant().restore().button()->click();
    // click() runs the button's directly connected slots before it returns, so both buttons are
    // checked before wait() turns the event loop and lets the restore finish.
    QVERIFY(!here.plant().restore().button()->isEnabled());
    QVERIFY(!here.plant().Btn_Update->isEnabled());
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.back().at(1).toBool(), true);
    QVERIFY2(here.prompts.errors.isEmpty(), qPrintable(here.prompts.errors.join(u'\n')));
    QCOMPARE(readFile(plant.fileOf(address)), original);
    QVERIFY(here.plant().restore().button()->isEnabled());
    const QList<QJsonObject> changes = here.changes(address);
    // Two changes are the rollout and the accepted restore; the declined attempt left no record.
    QCOMPARE(changes.size(), 2);
    // The link is by entry number, not list position: entries also count batch writes, which this
    // list leaves out, so the change at index 0 can be entry 2.
    QCOMPARE(changes[1]["restores"].toInt(), changes[0]["entry"].toInt());
    QCOMPARE(changes[1]["program"].toString(), QStringLiteral("Velmarix"));
    QCOMPARE(changes[1]["state"].toString(), QStringLiteral("updated"));
    // The row holds the restored image with no second scan.
    QCOMPARE(here.plant().model().rowOf(*dottedDecimalAddress(address))->image(), original);
}

// Same steps as the test above but without plant.holds(), so the rollout is recorded with no
// earlier image to return to.
void TestPlantRestore::aBeforeUnknownIsNamedAndLeft() {
    REQUIRE_ECHO();
    const QString address = "127.0.168.2";
    Plant plant(address + "-" + address);
    QVERIFY(plant.started());
    Workstation here; // the converter held no image before its change
    here.write("plant.csv", "name,ip,station_name\nN1,127.0.168.2,n1\n");
    QCOMPARE(here.cli({"batch", here.path("plant.csv")}).exitCode, 0);
    QCOMPARE(here.cli({"rollout", here.path("plant.csv"), "--no-firmware", "--no-read-firmware"})
                 .exitCode,
             0);
    const QByteArray sent = readFile(plant.fileOf(address));
    QVERIFY(here.scanned(address + "-" + address));
    here.select(address);
    // A yes is queued although no question is expected: were one asked, the restore would go ahead
    // and the checks below would fail, where a no could hide it.
    here.prompts.answers.push_back(true);
    QSignalSpy ended(&here.plant().restore(), &PlantRestore::restoreEnded);
    here.plant().restore().button()->click();
    QVERIFY(ended.wait(10000));
    QVERIFY(here.prompts.questions.isEmpty()); // nothing to ask about
    QCOMPARE(here.prompts.errors.size(), 1);
    // Entry 1 is the batch's write of N1; its change is entry 2.
    QVERIFY2(here.prompts.errors[0].contains("What 127.0.168.2 held before entry 2 is unknown"),
             qPrintable(here.prompts.errors[0]));
    QCOMPARE(readFile(plant.fileOf(address)), sent);
    // The one change is the rollout's own, so the refused restore added nothing to the history.
    QCOMPARE(here.changes(address).size(), 1);
}

QTEST_MAIN(TestPlantRestore)
#include "tst_plant_restore.moc"
