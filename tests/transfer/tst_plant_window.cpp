// The Plant window against a plant of simulated converters on loopback (kt40853-sim --fleet):
// what it finds, pulls, audits, updates and exports is what velmarix-cli says of the same plant.
// Each case has an address range of its own (127.0.21x.y).

#include "ConfiguratorFixture.h"
#include "JournalEntries.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"

#include "gui/plant/PlantMapLegend.h"
#include "gui/plant/PlantMapView.h"
#include "gui/plant/PlantRolloutChoices.h"
#include "gui/plant/PlantStateLook.h"
#include "gui/plant/PlantTableModel.h"
#include "gui/plant/PlantWindow.h"
#include "localisation/TextIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace velmarix;
using velmarix::gui::PlantTableModel;
using velmarix::gui::PlantWindow;

namespace {

const QString kCli = QStringLiteral(VELMARIX_CLI);

// The configurator's folder, with its Plant window, and velmarix-cli on the same folder.
class Workstation : public Configurator {
public:
    Workstation() { start(); }
    PlantWindow& plant() { return *window->plantWindow(); }
    Finished cli(const QStringList& arguments, Channels channels = Channels::Merged) const {
        return runToEnd(kCli, QStringList{"--root", folder.path()} + arguments, 120000, channels);
    }
    // Makes the configurations `rows` of a plant file name, as batch does; batch's exit code.
    int batch(const QByteArray& rows) const {
        writeFile(path("plant.csv"), rows);
        return cli({"batch", path("plant.csv")}).exitCode;
    }
    // Runs one action of the window and waits for its work to end.
    bool runs(const std::function<void()>& action, int limitMs = 120000) {
        QSignalSpy finished(&plant(), &PlantWindow::workFinished);
        action();
        return finished.wait(limitMs);
    }
    bool scanned(const QString& range) {
        plant().E_Range->setText(range);
        return runs([this] { plant().scan(); });
    }
    const gui::PlantRow* row(const QString& address) {
        return plant().model().rowOf(*dottedDecimalAddress(address));
    }
    void select(const QStringList& addresses) {
        plant().Grid_Plant->clearSelection();
        for (const QString& address : addresses)
            plant().selectAddress(*dottedDecimalAddress(address), true);
    }
    QByteArray bankBin(const QString& name) const {
        return read("PROJECTS/" + name + "/bin/bank.bin");
    }
    // What each address's row says: the JSON state identifier, as scan --json names it.
    QMap<QString, QString> rowStates() {
        QMap<QString, QString> states;
        for (const gui::PlantRow& r : plant().model().rows())
            states.insert(dottedText(r.address), stateId(r.state));
        return states;
    }
};

void keepPicture(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMARIX_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(folder + "/plant-" + name + ".png");
}

} // namespace

class TestPlantWindow : public QObject {
    Q_OBJECT
private slots:
    void aScanShowsWhatScanSays();
    void headersFitFromTheStart();
    void actionsFollowTheSelection_data();
    void actionsFollowTheSelection();
    void pullFromARowMakesWhatPullMakes();
    void auditMarksExactlyTheRowsThatDiffer();
    void updateReachesOnlyTheSelectedRows();
    void stopLeavesEveryRowTrue();
    void aRowShowsWhatTheConverterHoldsAfterAnUpdate_data();
    void aRowShowsWhatTheConverterHoldsAfterAnUpdate();
    void anUpdateThatWouldSendNothingIsRefused_data();
    void anUpdateThatWouldSendNothingIsRefused();
    void anUpdateRolloutWouldRefuseSendsNothing_data();
    void anUpdateRolloutWouldRefuseSendsNothing();
    void anUpdateAsksWhenTheBytesDifferFromTheLastGsdFile_data();
    void anUpdateAsksWhenTheBytesDifferFromTheLastGsdFile();
    void theWholeWalkByKeys();
    void theWindowRemembersItsRangeAndSize();
    void anUpdateWaitsForABusyConverter();
    void reportWritesWhatTheWindowShows();
    void anUpdateInStagesRestoresWhatFailed();
    void newConvertersAreShownAndCommissioned();
};

void TestPlantWindow::aScanShowsWhatScanSays() {
    REQUIRE_ECHO();
    Plant plant("127.0.211.1-127.0.211.5");
    QVERIFY(plant.started());
    plant.holds("127.0.211.1", imageOf(1, "kt-a", {127, 0, 211, 1}));
    plant.holds("127.0.211.2", imageOf(2, "KT-B", {10, 0, 0, 2}));
    // A spreadsheet formula, and markup a tool tip would draw.
    plant.holds("127.0.211.3", imageOf(3, "=<b>cmd</b>", {10, 0, 0, 3}));
    QByteArray damaged = imageOf(4, "kt-d", {10, 0, 0, 4});
    damaged[100] = static_cast<char>(damaged[100] ^ 1);
    plant.holds("127.0.211.4", damaged);
    // 127.0.211.5 holds no image; .6 to .8 have no TFTP server at all.

    Workstation here;
    // A configuration on this workstation at the first converter's IP.
    QCOMPARE(here.cli({"new", "Line 1"}).exitCode, 0);
    QCOMPARE(here.cli({"set", "Line 1", "--ip", "127.0.211.1"}).exitCode, 0);
    QVERIFY(here.scanned("127.0.211.1-127.0.211.8"));

    QMap<QString, QString> cliStates;
    const Finished json = here.cli({"scan", "127.0.211.1-127.0.211.8", "--json"}, Channels::Apart);
    QCOMPARE(json.exitCode, 0);
    for (const QByteArray& line : json.output.trimmed().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains("address"))
            cliStates.insert(object["address"].toString(), object["state"].toString());
    }
    QCOMPARE(here.rowStates(), cliStates);
    QCOMPARE(here.row("127.0.211.1")->configuration(), QStringLiteral("Line 1"));
    QVERIFY(here.row("127.0.211.2")->configuration().isEmpty());
    QVERIFY2(here.row("127.0.211.4")->detail.startsWith("not a valid image"),
             qPrintable(here.row("127.0.211.4")->detail));

    // Names are shown as the converter holds them, never drawn as markup.
    const gui::PlantMapView& shownMap = *here.plant().Map_Plant;
    const std::uint32_t third = *dottedDecimalAddress("127.0.211.3");
    QVERIFY(shownMap.cellText(third).contains("\"=<b>cmd</b>\""));
    const int thirdRow =
        static_cast<int>(here.row("127.0.211.3") - here.plant().model().rows().data());
    const QString tip = here.plant()
                            .model()
                            .index(thirdRow, PlantTableModel::StationName)
                            .data(Qt::ToolTipRole)
                            .toString();
    QVERIFY2(tip.contains("&lt;b&gt;cmd&lt;/b&gt;"), qPrintable(tip));

    // The map has a cell for each address, and a selected row outlines its cell.
    gui::PlantMapView& map = *here.plant().Map_Plant;
    for (int i = 1; i <= 8; ++i)
        QVERIFY(
            !map.cellRect(*dottedDecimalAddress(QStringLiteral("127.0.211.%1").arg(i))).isEmpty());
    const std::uint32_t second = *dottedDecimalAddress("127.0.211.2");
    QCOMPARE(map.addressAt(map.cellRect(second).center()), std::optional(second));
    QVERIFY(map.cellText(second).contains("\"KT-B\""));
    here.select({"127.0.211.2"});
    QCOMPARE(map.selected(), QSet<std::uint32_t>{second});

    // Export writes what scan --csv prints, for a spreadsheet: marked as UTF-8, apart by the
    // separator the user's spreadsheet expects (a comma here).
    const Finished csv = here.cli({"scan", "127.0.211.1-127.0.211.8", "--csv"}, Channels::Apart);
    QCOMPARE(csv.exitCode, 0);
    here.prompts.fileNames.push_back(here.path("found.csv"));
    here.plant().exportTable();
    QCOMPARE(here.prompts.errors, QStringList());
    QCOMPARE(here.read("found.csv"), "\xEF\xBB\xBF" + csv.output);
    QVERIFY(here.prompts.questions.isEmpty());
    // The dialog proposes a name that says what the file holds.
    QCOMPARE(QFileInfo(here.prompts.saveDialogs.front().section(" | ", 0, 0)).fileName(),
             QStringLiteral("plant-127.0.211.1-127.0.211.8-%1.csv")
                 .arg(QDate::currentDate().toString(Qt::ISODate)));
    // An existing file is replaced only when the user says so.
    here.write("found.csv", "the engineer's own list\n");
    here.prompts.fileNames.push_back(here.path("found.csv"));
    here.prompts.answers.push_back(false);
    here.plant().exportTable();
    QCOMPARE(here.prompts.questions.size(), 1);
    QCOMPARE(here.read("found.csv"), QByteArray("the engineer's own list\n"));
    here.prompts.fileNames.push_back(here.path("found.csv"));
    here.prompts.answers.push_back(true);
    here.plant().exportTable();
    QCOMPARE(here.read("found.csv"), "\xEF\xBB\xBF" + csv.output);
    here.plant().show();
    keepPicture(&here.plant(), "after-scan");
}

// Every column's header is whole from the window's first showing, before any scan.
void TestPlantWindow::headersFitFromTheStart() {
    Workstation here;
    QHeaderView* header = here.plant().Grid_Plant->horizontalHeader();
    QAbstractItemModel* model = here.plant().Grid_Plant->model();
    for (int column = 0; column + 1 < model->columnCount(); ++column) {
        const QString text = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(text),
                 qPrintable(text));
    }
}

void TestPlantWindow::actionsFollowTheSelection_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("pull");
    QTest::addColumn<bool>("auditAndUpdate");
    QTest::newRow("nothing") << QStringList{} << false << false;
    QTest::newRow("one converter") << QStringList{"127.0.240.1"} << true << true;
    QTest::newRow("two converters") << QStringList{"127.0.240.1", "127.0.240.2"} << false << true;
    QTest::newRow("an address without a converter") << QStringList{"127.0.240.3"} << false << true;
}

// An action is enabled only when it can act on the selection: Pull on one converter.
void TestPlantWindow::actionsFollowTheSelection() {
    REQUIRE_ECHO();
    QFETCH(QStringList, selected);
    QFETCH(bool, pull);
    QFETCH(bool, auditAndUpdate);
    Plant plant("127.0.240.1-127.0.240.3");
    QVERIFY(plant.started());
    plant.holds("127.0.240.1", imageOf(1, "kt-a", {127, 0, 240, 1}));
    plant.holds("127.0.240.2", imageOf(2, "kt-b", {127, 0, 240, 2}));
    Workstation here;
    QVERIFY(here.scanned("127.0.240.1-127.0.240.3"));
    here.select(selected);
    QCOMPARE(here.plant().Btn_Pull->isEnabled(), pull);
    QCOMPARE(here.plant().Btn_Audit->isEnabled(), auditAndUpdate);
    QCOMPARE(here.plant().Btn_Update->isEnabled(), auditAndUpdate);
    QVERIFY(here.plant().Btn_Scan->isEnabled());
}

void TestPlantWindow::pullFromARowMakesWhatPullMakes() {
    REQUIRE_ECHO();
    Plant plant("127.0.212.1-127.0.212.2");
    QVERIFY(plant.started());
    plant.holds("127.0.212.1", imageOf(7, "Kt Line/7", {10, 0, 0, 7}));
    Workstation here;
    QVERIFY(here.scanned("127.0.212.1-127.0.212.2"));

    // A row that is no converter has nothing to pull.
    here.select({"127.0.212.2"});
    QVERIFY(!here.runs([&] { here.plant().pullSelected(); }, 200));
    QCOMPARE(here.prompts.notes.size(), 1);

    here.select({"127.0.212.1"});
    here.prompts.texts.push_back("<proposed>");
    QVERIFY(here.runs([&] { here.plant().pullSelected(); }));
    QCOMPARE(here.prompts.errors, QStringList());
    // The name proposed is the station name made a configuration name, as scan --csv makes it.
    QCOMPARE(here.prompts.textPrompts.last().section(" | ", 1), QStringLiteral("Kt_Line_7"));

    Workstation other;
    QCOMPARE(other.cli({"pull", "127.0.212.1", "Kt_Line_7"}).exitCode, 0);
    QCOMPARE(here.read("PROJECTS/Kt_Line_7/ParGen.xml"),
             other.read("PROJECTS/Kt_Line_7/ParGen.xml"));
    QCOMPARE(here.bankBin("Kt_Line_7"), readFile(plant.fileOf("127.0.212.1")));
    // Recorded as pull records it, by the configurator.
    const QList<QJsonObject> entries = testing::journalEntries(here.path(""));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0]["how"].toString(), QStringLiteral("pull"));
    QCOMPARE(entries[0]["program"].toString(), QStringLiteral("Velmarix"));
    QCOMPARE(entries[0]["changes"], testing::journalEntries(other.path(""))[0]["changes"]);
    // The row has its configuration at once, and an audit finds the two in step.
    QCOMPARE(here.row("127.0.212.1")->configuration(), QStringLiteral("Kt_Line_7"));
    QVERIFY(here.runs([&] { here.plant().auditSelected(); }));
    QCOMPARE(here.row("127.0.212.1")->state, PlantState::InStep);

    // A second pull into the same name is refused, as pull refuses it without --force.
    here.prompts.texts.push_back("Kt_Line_7");
    here.plant().pullSelected();
    QCOMPARE(here.prompts.errors.size(), 1);
    QVERIFY(!here.plant().busy());
}

void TestPlantWindow::auditMarksExactlyTheRowsThatDiffer() {
    REQUIRE_ECHO();
    Plant plant("127.0.213.1-127.0.213.4");
    QVERIFY(plant.started());
    Workstation here;
    for (int i = 1; i <= 4; ++i) {
        const QString address = QStringLiteral("127.0.213.%1").arg(i);
        plant.holds(address, imageOf(i, "kt-audit", {127, 0, 213, static_cast<std::uint8_t>(i)}));
        QCOMPARE(here.cli({"pull", address, QStringLiteral("A%1").arg(i)}).exitCode, 0);
    }
    QCOMPARE(here.cli({"set", "A2", "--id", "99"}).exitCode, 0);
    QCOMPARE(here.cli({"set", "A4", "--bytes-in", "100", "--bytes-out", "50"}).exitCode, 0);

    QVERIFY(here.scanned("127.0.213.1-127.0.213.4"));
    here.select({"127.0.213.1", "127.0.213.2", "127.0.213.3", "127.0.213.4"});
    QVERIFY(here.runs([&] { here.plant().auditSelected(); }));
    QCOMPARE(here.row("127.0.213.1")->state, PlantState::InStep);
    QCOMPARE(here.row("127.0.213.3")->state, PlantState::InStep);
    QCOMPARE(here.row("127.0.213.2")->state, PlantState::Differs);
    QCOMPARE(here.row("127.0.213.4")->state, PlantState::Differs);
    const LangStrings& t = here.state.Lang_Strings;
    QCOMPARE(here.row("127.0.213.2")->detail,
             t.text(110) + QStringLiteral(": configuration \"99\", converter \"2\""));
    QVERIFY(here.row("127.0.213.4")->detail.contains(t.text(112)));
    QVERIFY(here.row("127.0.213.4")->detail.contains(t.text(113)));
    QVERIFY(!here.row("127.0.213.4")->detail.contains(t.text(110)));
    here.plant().show();
    keepPicture(&here.plant(), "after-audit");
}

void TestPlantWindow::updateReachesOnlyTheSelectedRows() {
    REQUIRE_ECHO();
    // 22 converters through 5 % loss; two refuse uploads; the last two are not selected.
    Plant plant("127.0.214.1-127.0.214.22", {"--loss", "0.05", "--duplicate", "0.05", "--seed",
                                             "214", "--refuse-uploads", "127.0.214.4,127.0.214.9"});
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip,station_name,id\n";
    for (int i = 1; i <= 22; ++i)
        rows += QStringLiteral("U%1,127.0.214.%1,kt-u%1,%1\n").arg(i);
    QCOMPARE(here.batch(rows.toUtf8()), 0);

    QVERIFY(here.scanned("127.0.214.1-127.0.214.22"));
    QStringList chosen;
    for (int i = 1; i <= 20; ++i)
        chosen << QStringLiteral("127.0.214.%1").arg(i);
    here.select(chosen);
    // The firmware boxes stay ticked, and MASTER/ holds no firmware: the window says it was
    // skipped rather than let "updated" claim it.
    QVERIFY(here.plant().CB_Firmware->isChecked());
    here.prompts.answers.push_back(true);
    QVERIFY(here.runs([&] { here.plant().updateSelected(); }, 240000));
    QVERIFY2(here.plant().L_Progress->text().contains("Firmware skipped: there is no "),
             qPrintable(here.plant().L_Progress->text()));
    QCOMPARE(here.prompts.questions, QStringList{"Update 20 converters?"});
    for (int i = 1; i <= 20; ++i) {
        const QString address = QStringLiteral("127.0.214.%1").arg(i);
        const gui::PlantRow* row = here.row(address);
        if (i == 4 || i == 9) {
            QCOMPARE(row->state, PlantState::Failed);
            QVERIFY2(row->detail.contains("TFTP error 2"), qPrintable(row->detail));
            continue;
        }
        QVERIFY2(row->state == PlantState::Updated, qPrintable(address + ": " + row->detail));
        QCOMPARE(readFile(plant.fileOf(address)), here.bankBin(QStringLiteral("U%1").arg(i)));
    }
    // Nothing reached the two rows nobody selected.
    QVERIFY(!QFileInfo::exists(plant.fileOf("127.0.214.21")));
    QVERIFY(!QFileInfo::exists(plant.fileOf("127.0.214.22")));
    QCOMPARE(here.row("127.0.214.21")->state, PlantState::New); // it holds no image yet
    here.plant().show();
    keepPicture(&here.plant(), "after-update");
}

void TestPlantWindow::aRowShowsWhatTheConverterHoldsAfterAnUpdate_data() {
    QTest::addColumn<bool>("readBack");
    QTest::newRow("read back") << true;
    QTest::newRow("not read back") << false;
}

// After an update a row shows what its converter was read back holding, and Export writes it;
// an image sent without a read-back leaves the row's values unknown, and Export leaves it out,
// so a file fed back to batch never undoes the update.
void TestPlantWindow::aRowShowsWhatTheConverterHoldsAfterAnUpdate() {
    REQUIRE_ECHO();
    QFETCH(bool, readBack);
    Plant plant("127.0.239.1-127.0.239.2");
    QVERIFY(plant.started());
    plant.holds("127.0.239.1", imageOf(2, "kt-old1", {127, 0, 239, 1}));
    plant.holds("127.0.239.2", imageOf(3, "kt-old2", {127, 0, 239, 2}));
    Workstation here;
    QCOMPARE(here.batch("name,ip,mask,station_name,id,bytes_in,bytes_out\n"
                        "V1,127.0.239.1,255.255.255.0,kt-new1,12,32,16\n"),
             0);
    QVERIFY(here.scanned("127.0.239.1-127.0.239.2"));
    QCOMPARE(here.row("127.0.239.1")->report()->slaveId, 2);
    here.select({"127.0.239.1"});
    here.plant().CB_Firmware->setChecked(false);
    here.plant().CB_ReadFirmware->setChecked(false);
    here.plant().CB_ReadProject->setChecked(readBack);
    here.prompts.answers.push_back(true);
    QVERIFY(here.runs([&] { here.plant().updateSelected(); }));
    QCOMPARE(here.prompts.questions, QStringList{"Update the selected converter?"});
    const gui::PlantRow* row = here.row("127.0.239.1");
    QVERIFY2(row->state == PlantState::Updated, qPrintable(row->detail));
    QCOMPARE(readFile(plant.fileOf("127.0.239.1")), here.bankBin("V1"));

    here.prompts.fileNames.push_back(here.path("after.csv"));
    here.plant().exportTable();
    QCOMPARE(here.prompts.errors, QStringList());
    const QByteArray exported = here.read("after.csv");
    QVERIFY2(exported.contains("kt-old2,3,"), exported.constData()); // the row left alone
    QVERIFY2(!exported.contains("kt-old1"), exported.constData());
    if (readBack) {
        QVERIFY(row->report());
        QCOMPARE(row->report()->slaveId, 12);
        QCOMPARE(row->report()->stationName, QByteArray("kt-new1"));
        QCOMPARE(row->image(), here.bankBin("V1"));
        QVERIFY2(exported.contains("kt-new1,12,32,16,127.0.239.1"), exported.constData());
    } else {
        QVERIFY(!row->report());
        QVERIFY(row->image().isEmpty());
        QVERIFY2(!exported.contains("127.0.239.1"), exported.constData());
    }
}

void TestPlantWindow::stopLeavesEveryRowTrue() {
    REQUIRE_ECHO();
    Plant plant("127.0.215.1-127.0.215.40");
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip,station_name\n";
    for (int i = 1; i <= 40; ++i)
        rows += QStringLiteral("S%1,127.0.215.%1,s%1\n").arg(i);
    QCOMPARE(here.batch(rows.toUtf8()), 0);
    const QByteArray firmware = firmwareBytes(4 << 20);
    here.write("MASTER/sim40853.sim", firmware);

    QVERIFY(here.scanned("127.0.215.1-127.0.215.40"));
    QStringList all;
    for (int i = 1; i <= 40; ++i)
        all << QStringLiteral("127.0.215.%1").arg(i);
    here.select(all);
    here.prompts.answers.push_back(true);
    QSignalSpy finished(&here.plant(), &PlantWindow::workFinished);
    here.plant().updateSelected();
    // Stop once the first converter is done: the running ones end, no new one starts.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(here.plant().model().rows().begin(), here.plant().model().rows().end(),
                    [](const gui::PlantRow& r) { return r.state == PlantState::Updated; }),
        120000);
    keepPicture(&here.plant(), "update-in-progress");
    here.plant().stop();
    QVERIFY(finished.wait(120000));
    int updated = 0;
    int notStarted = 0;
    for (int i = 1; i <= 40; ++i) {
        const QString address = QStringLiteral("127.0.215.%1").arg(i);
        const gui::PlantRow* row = here.row(address);
        QVERIFY(!row->percent);
        if (row->state == PlantState::Updated) {
            ++updated;
            QCOMPARE(readFile(plant.fileOf(address)), here.bankBin(QStringLiteral("S%1").arg(i)));
            QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmware);
        } else {
            QCOMPARE(row->state, PlantState::NotStarted);
            ++notStarted;
            QVERIFY(!QFileInfo::exists(plant.fileOf(address)));
        }
    }
    QVERIFY(updated >= 1);
    QVERIFY2(notStarted >= 1, "the stop came after every converter had started");
    // The line says what was left, in place of "Stopping".
    QVERIFY2(here.plant().L_Progress->text().endsWith(
                 QStringLiteral("Stopped: %1 of 40 were not done.").arg(notStarted)),
             qPrintable(here.plant().L_Progress->text()));
}

void TestPlantWindow::anUpdateThatWouldSendNothingIsRefused_data() {
    QTest::addColumn<bool>("firmware"); // Send the firmware ticked (MASTER/ holds none)
    QTest::addColumn<bool>("asked");    // refused only once the firmware was looked for
    QTest::newRow("nothing ticked") << false << false;
    QTest::newRow("no firmware, the configuration left out") << true << true;
}

// Every box that sends left out, or only the firmware ticked and MASTER/ without one: nothing
// is sent, no row says "updated", and the window says why.
void TestPlantWindow::anUpdateThatWouldSendNothingIsRefused() {
    REQUIRE_ECHO();
    QFETCH(bool, firmware);
    QFETCH(bool, asked);
    Plant plant("127.0.218.1-127.0.218.2");
    QVERIFY(plant.started());
    Workstation here;
    QCOMPARE(here.batch("name,ip,station_name\nN1,127.0.218.1,n1\nN2,127.0.218.2,n2\n"), 0);
    QVERIFY(here.scanned("127.0.218.1-127.0.218.2"));
    here.select({"127.0.218.1", "127.0.218.2"});
    const qsizetype scanned = plant.log().size(); // the scan's own reads
    here.plant().CB_Firmware->setChecked(firmware);
    here.plant().CB_Project->setChecked(false);
    here.prompts.answers.push_back(true);
    if (asked)
        QVERIFY(here.runs([&] { here.plant().updateSelected(); }));
    else
        here.plant().updateSelected();
    QCOMPARE(here.prompts.errors,
             QStringList{"Nothing would be sent: choose to send the configuration, or the "
                         "firmware with a firmware file in MASTER."});
    for (const QString address : {"127.0.218.1", "127.0.218.2"}) {
        QVERIFY(here.row(address)->state != PlantState::Updated);
        QVERIFY(!QFileInfo::exists(plant.fileOf(address)));
    }
    QTest::qWait(300);
    const QByteArray afterwards = plant.log().mid(scanned);
    QVERIFY2(!afterwards.contains(" put ") && !afterwards.contains(" get "), afterwards);
}

void TestPlantWindow::anUpdateRolloutWouldRefuseSendsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    // .1's image names .2's IP, so both rows find the configuration of .2.
    QTest::newRow("one configuration for two converters")
        << "twice"
        << "D2: the name is given twice (the converter at 127.0.219.1 too)\nNothing was sent.";
    QTest::newRow("a configuration the dialog refuses")
        << "refused"
        << "D2: Error PROFIBUS Slave!! ID Device must be between 1 and 125";
    QTest::newRow("a declaration first")
        << "declaration"
        << "D2: The values in \"%1\" could not be read: something other than "
           "its root element comes first";
    QTest::newRow("another element first")
        << "element"
        << "D2: The values in \"%1\" could not all be read: it lacks PROFINET_IP1";
    QTest::newRow("no ParGen.xml")
        << "missing"
        << "D2: There is no ParGen.xml: the communication settings of this configuration were "
           "never saved.";
}

// As rollout refuses a plan: nothing is sent when one configuration would go to two converters
// (both would end with one IP) or one would not pass the dialog's checks.
void TestPlantWindow::anUpdateRolloutWouldRefuseSendsNothing() {
    REQUIRE_ECHO();
    QFETCH(QString, kind);
    QFETCH(QString, said);
    Plant plant("127.0.219.1-127.0.219.2");
    QVERIFY(plant.started());
    plant.holds("127.0.219.1", imageOf(7, "kt-one", {127, 0, 219, 2}));
    // A file read as defaults names the factory's IP, so .2 holds a converter fresh from the
    // factory to be matched with it (its IP is only read, never reached).
    const bool defaults = kind != "twice" && kind != "refused";
    plant.holds("127.0.219.2", defaults ? imageOf(8, "kt-two", {192, 168, 0, 5})
                                        : imageOf(8, "kt-two", {127, 0, 219, 2}));
    Workstation here;
    QCOMPARE(here.batch(kind == "twice"
                            ? "name,ip\nD2,127.0.219.2\n"
                            : "name,ip,station_name\nD1,127.0.219.1,d1\nD2,127.0.219.2,d2\n"),
             0);
    QVERIFY(here.scanned("127.0.219.1-127.0.219.2"));
    // Changed after the scan, which matched each row with its configuration.
    QString parGen = QString::fromUtf8(here.read("PROJECTS/D2/ParGen.xml"));
    if (kind == "refused") {
        QVERIFY(parGen.contains("<PROFIBUS_SLAVE_ID_DEV>"));
        parGen.replace(QRegularExpression("<PROFIBUS_SLAVE_ID_DEV>\\d+"),
                       "<PROFIBUS_SLAVE_ID_DEV>200");
    } else if (kind == "declaration") {
        parGen.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    } else if (kind == "element") {
        parGen.prepend("<Backup/>");
    }
    if (kind == "missing")
        QVERIFY(QFile::remove(here.path("PROJECTS/D2/ParGen.xml")));
    else if (kind != "twice")
        here.write("PROJECTS/D2/ParGen.xml", parGen.toUtf8());
    const QByteArray before1 = readFile(plant.fileOf("127.0.219.1"));
    const QByteArray before2 = readFile(plant.fileOf("127.0.219.2"));
    here.select({"127.0.219.1", "127.0.219.2"});
    const qsizetype scanned = plant.log().size();
    here.prompts.answers.push_back(true);
    here.plant().updateSelected();
    if (said.contains("%1"))
        said = said.arg(QDir::toNativeSeparators(here.path("PROJECTS/D2/ParGen.xml")));
    QCOMPARE(here.prompts.errors.size(), 1);
    QVERIFY2(here.prompts.errors.front().startsWith(said), qPrintable(here.prompts.errors.front()));
    QVERIFY(here.prompts.questions.isEmpty()); // refused before the question
    QVERIFY(!here.plant().busy());
    QTest::qWait(300);
    QVERIFY2(!plant.log().mid(scanned).contains(" put "), plant.log().mid(scanned));
    QCOMPARE(readFile(plant.fileOf("127.0.219.1")), before1);
    QCOMPARE(readFile(plant.fileOf("127.0.219.2")), before2);
}

void TestPlantWindow::anUpdateAsksWhenTheBytesDifferFromTheLastGsdFile_data() {
    QTest::addColumn<bool>("engineeredAnew"); // the answer to text 639
    QTest::newRow("the PLC is not engineered anew: nothing sent") << false;
    QTest::newRow("the PLC is engineered anew: sent") << true;
}

// A GSD file written with counts A, then the configuration set to B: the window asks (text
// 639) before it sends what the PLC would refuse, as rollout asks for --gsd-changed.
void TestPlantWindow::anUpdateAsksWhenTheBytesDifferFromTheLastGsdFile() {
    REQUIRE_ECHO();
    QFETCH(bool, engineeredAnew);
    Plant plant("127.0.229.1-127.0.229.1");
    QVERIFY(plant.started());
    const QByteArray held = imageOf(2, "kt-g1", {127, 0, 229, 1});
    plant.holds("127.0.229.1", held);
    Workstation here;
    QCOMPARE(here.batch("name,ip,station_name,bytes_in,bytes_out\nG1,127.0.229.1,kt-g1,32,16\n"),
             0);
    QCOMPARE(here.cli({"gsd", "G1", "-o", here.path("G1.gsd")}).exitCode, 0);
    QCOMPARE(here.cli({"set", "G1", "--bytes-in", "8"}).exitCode, 0);
    QVERIFY(here.scanned("127.0.229.1-127.0.229.1"));
    here.select({"127.0.229.1"});
    here.plant().CB_Firmware->setChecked(false);
    here.plant().CB_ReadFirmware->setChecked(false);
    const QString asked = here.state.Lang_Strings.text(text::PlanAskGsdChanged).arg("G1");
    here.prompts.answers = {engineeredAnew, true};
    if (!engineeredAnew) {
        here.plant().updateSelected();
        QCOMPARE(here.prompts.questions, QStringList{asked});
        QVERIFY(!here.plant().busy());
        QTest::qWait(300);
        QCOMPARE(readFile(plant.fileOf("127.0.229.1")), held);
        return;
    }
    QVERIFY(here.runs([&] { here.plant().updateSelected(); }));
    QCOMPARE(here.prompts.questions.value(0), asked);
    QCOMPARE(readFile(plant.fileOf("127.0.229.1")), here.bankBin("G1"));
}

void TestPlantWindow::theWholeWalkByKeys() {
    REQUIRE_ECHO();
    Plant plant("127.0.216.1-127.0.216.3");
    QVERIFY(plant.started());
    plant.holds("127.0.216.2", imageOf(5, "kt-keys", {10, 0, 0, 5}));
    Workstation here;
    PlantWindow& w = here.plant();
    w.show();
    // On a display without a window manager the window has the keyboard only once activated.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy finished(&w, &PlantWindow::workFinished);
    w.E_Range->setFocus();
    QTest::keyClicks(w.E_Range, "127.0.216.1-127.0.216.3");
    QTest::keyClick(w.E_Range, Qt::Key_Return);
    QVERIFY(finished.wait(60000));
    // Tab to the table, down to the converter, Space selects it.
    for (int i = 0; i < 10 && QApplication::focusWidget() != w.Grid_Plant; ++i) {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), w.Grid_Plant);
    QTest::keyClick(w.Grid_Plant, Qt::Key_Home);
    QTest::keyClick(w.Grid_Plant, Qt::Key_Down);
    QTest::keyClick(w.Grid_Plant, Qt::Key_Space);
    QCOMPARE(w.selectedAddresses(),
             std::vector<std::uint32_t>{*dottedDecimalAddress("127.0.216.2")});
    // Enter on the row tells its detail.
    QTest::keyClick(w.Grid_Plant, Qt::Key_Return);
    QTRY_COMPARE(here.prompts.notes.size(), 1); // with its history, read off the window's thread
    QVERIFY(here.prompts.notes.front().contains("kt-keys"));
    // On to Pull, and Space presses it.
    for (int i = 0; i < 10 && QApplication::focusWidget() != w.Btn_Pull; ++i) {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), w.Btn_Pull);
    here.prompts.texts.push_back("<proposed>");
    QTest::keyClick(w.Btn_Pull, Qt::Key_Space);
    QVERIFY(finished.wait(60000));
    QCOMPARE(here.prompts.errors, QStringList());
    QCOMPARE(here.bankBin("kt-keys"), readFile(plant.fileOf("127.0.216.2")));

    // The map's cells by arrows: Space on a cell selects its row.
    w.Map_Plant->setFocus();
    QTest::keyClick(w.Map_Plant, Qt::Key_Right);
    QTest::keyClick(w.Map_Plant, Qt::Key_Right);
    QTest::keyClick(w.Map_Plant, Qt::Key_Space);
    QCOMPARE(w.selectedAddresses(),
             std::vector<std::uint32_t>{*dottedDecimalAddress("127.0.216.3")});
}

void TestPlantWindow::theWindowRemembersItsRangeAndSize() {
    REQUIRE_ECHO();
    QByteArray kept;
    {
        Workstation here;
        here.plant().E_Range->setText("10.0.0.0/33"); // refused, with scan's words
        here.plant().scan();
        QCOMPARE(here.prompts.errors.size(), 1);
        QVERIFY(!here.plant().busy());
        here.plant().E_Range->setText("127.0.217.1-127.0.217.1");
        QVERIFY(here.runs([&] { here.plant().scan(); }, 60000));
        here.plant().show();
        here.plant().resize(1300, 600);
        here.plant().close();
        kept = here.read("PlantWindow.xml");
        // The configurator's own settings file is left as it is.
        QVERIFY(!here.read("Velmarix.xml").contains("Range"));
        Workstation again;
        again.write("PlantWindow.xml", kept);
        QCOMPARE(again.plant().E_Range->text(), QStringLiteral("127.0.217.1-127.0.217.1"));
        QCOMPARE(again.plant().size(), QSize(1300, 600));
    }
    // Where the file cannot be written (a folder stands there), the window says so once and
    // goes on; a FIFO there is not waited on.
    Workstation blocked;
    QVERIFY(QDir().mkpath(blocked.path("PlantWindow.xml")));
    QVERIFY(blocked.scanned("127.0.217.1-127.0.217.1"));
    QCOMPARE(blocked.prompts.errors.size(), 1);
    blocked.plant().show();
    blocked.plant().close();
    QCOMPARE(blocked.prompts.errors.size(), 1);
#ifndef _WIN32
    Configurator fifo;
    QVERIFY(::mkfifo(qPrintable(fifo.path("PlantWindow.xml")), 0600) == 0);
    fifo.start();
    QCOMPARE(fifo.window->plantWindow()->E_Range->text(), QString());
#endif
}

// A converter busy with another transfer is asked again: the row's detail says so while the
// update waits, and once the converter is free the row is updated.
void TestPlantWindow::anUpdateWaitsForABusyConverter() {
    REQUIRE_ECHO();
    Plant plant("127.0.221.1-127.0.221.2");
    QVERIFY(plant.started());
    Workstation here;
    QCOMPARE(here.batch("name,ip,station_name\nW1,127.0.221.1,w1\nW2,127.0.221.2,w2\n"), 0);
    QVERIFY(here.scanned("127.0.221.1-127.0.221.2"));
    here.select({"127.0.221.1", "127.0.221.2"});
    here.plant().CB_Firmware->setChecked(false);
    here.plant().CB_ReadFirmware->setChecked(false);
    BusyHolder holder("127.0.221.2");
    QVERIFY(holder.hold());
    QSignalSpy finished(&here.plant(), &PlantWindow::workFinished);
    here.prompts.answers.push_back(true);
    here.plant().updateSelected();
    QString said;
    for (int i = 0; i < 400 && !said.contains("is busy; trying again"); ++i) {
        QTest::qWait(50);
        said = here.row("127.0.221.2")->detail;
    }
    // Read first (what it holds goes into the history), then sent: either may wait.
    QVERIFY2(said.contains("bank.bin") &&
                 said.contains("the converter at 127.0.221.2:2007 is busy; trying again in "),
             qPrintable(said));
    holder.release();
    QVERIFY(finished.wait(60000));
    const gui::PlantRow* row = here.row("127.0.221.2");
    QVERIFY2(row->state == PlantState::Updated, qPrintable(row->detail));
    QCOMPARE(readFile(plant.fileOf("127.0.221.2")), here.bankBin("W2"));
}

// Report… writes what the rows show, as HTML or PDF by the name chosen, off the window's thread,
// and replaces a file only when told to.
void TestPlantWindow::reportWritesWhatTheWindowShows() {
    REQUIRE_ECHO();
    Plant plant("127.0.58.1-127.0.58.2");
    QVERIFY(plant.started());
    const QByteArray held = imageOf(4, "<kt>&", {127, 0, 58, 1});
    plant.holds("127.0.58.1", held);
    Workstation here;
    QVERIFY(here.scanned("127.0.58.1-127.0.58.3"));
    const QString pdf = here.path("plant.pdf");
    const QString html = here.path("plant.html");
    for (const QString& file : {pdf, html}) {
        here.prompts.fileNames.push_back(file);
        QSignalSpy written(&here.plant(), &PlantWindow::reportWritten);
        here.plant().Btn_Report->click();
        QVERIFY(!here.plant().Btn_Report->isEnabled()); // made off the window's thread
        QVERIFY(written.wait(30000));
        QCOMPARE(written.front().front().toBool(), true);
        QVERIFY(here.plant().Btn_Report->isEnabled());
        QVERIFY2(here.prompts.errors.isEmpty(), qPrintable(here.prompts.errors.join(u'\n')));
        QVERIFY(QFileInfo::exists(file + ".sha256"));
    }
    QVERIFY(readFile(pdf).startsWith("%PDF-"));
    QVERIFY(readFile(html).contains(
        QCryptographicHash::hash(held, QCryptographicHash::Sha256).toHex()));
    QVERIFY(readFile(html).contains("&lt;kt&gt;&amp;"));

    // Asked before replacing; no means the old file stays.
    const QByteArray before = readFile(html);
    here.prompts.fileNames.push_back(html);
    here.prompts.answers.push_back(false);
    here.plant().Btn_Report->click();
    QCOMPARE(here.prompts.questions.size(), 1);
    QTest::qWait(200);
    QCOMPARE(readFile(html), before);
}

// Stages and Restore on failure beside the update's choices, as rollout's options: the first
// stage's converter keeps a changed image once, so it fails and gets its image before back;
// the stage stops the update, said in rollout's words, and the later converters are sent
// nothing.
void TestPlantWindow::anUpdateInStagesRestoresWhatFailed() {
    REQUIRE_ECHO();
    Plant plant("127.0.197.51-127.0.197.54", {"--corrupt-first-store", "127.0.197.51"});
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip,station_name,id\n";
    for (int i = 1; i <= 4; ++i) {
        rows += QStringLiteral("G%1,127.0.197.5%1,kt-g%1,%1\n").arg(i);
        plant.holds(QStringLiteral("127.0.197.5%1").arg(i),
                    imageOf(i + 10, "kt-before", {127, 0, 197, static_cast<std::uint8_t>(50 + i)}));
    }
    QCOMPARE(here.batch(rows.toUtf8()), 0);
    QVERIFY(here.scanned("127.0.197.51-127.0.197.54"));
    here.select({"127.0.197.51", "127.0.197.52", "127.0.197.53", "127.0.197.54"});
    here.plant().CB_Firmware->setChecked(false);
    here.plant().CB_ReadFirmware->setChecked(false);
    gui::PlantRolloutChoices& choices = *here.plant().findChild<gui::PlantRolloutChoices*>();
    // Stages that do not parse send nothing.
    choices.E_Stages->setText("1,0%");
    here.plant().updateSelected();
    QCOMPARE(here.prompts.errors.size(), 1);
    QVERIFY2(here.prompts.errors.front().contains("\"0%\""),
             qPrintable(here.prompts.errors.front()));
    QVERIFY(here.prompts.questions.isEmpty());

    choices.E_Stages->setText("1,100%");
    choices.CB_RestoreOnFailure->setChecked(true);
    here.prompts.answers.push_back(true);
    QVERIFY(here.runs([&] { here.plant().updateSelected(); }));
    const gui::PlantRow* first = here.row("127.0.197.51");
    QCOMPARE(first->state, PlantState::Failed);
    QVERIFY2(first->detail.contains("; restored: the image it held before (history entry "),
             qPrintable(first->detail));
    QCOMPARE(readFile(plant.fileOf("127.0.197.51")), imageOf(11, "kt-before", {127, 0, 197, 51}));
    QCOMPARE(here.prompts.errors.size(), 2);
    QVERIFY2(here.prompts.errors.back().startsWith("Stage 1 of 2 stopped the rollout: 1 of its 1 "
                                                   "converters failed"),
             qPrintable(here.prompts.errors.back()));
    for (int i = 2; i <= 4; ++i) {
        const QString address = QStringLiteral("127.0.197.5%1").arg(i);
        QCOMPARE(here.row(address)->state, PlantState::NotStarted);
        QCOMPARE(readFile(plant.fileOf(address)),
                 imageOf(i + 10, "kt-before", {127, 0, 197, static_cast<std::uint8_t>(50 + i)}));
    }
}

// New converters (no configuration yet) are rows of their own state, a colour of their own on
// the map and in its legend, a choice of the filter; Commission… gives one a configuration, made
// for it or picked, sent as Update sends one and recorded.
void TestPlantWindow::newConvertersAreShownAndCommissioned() {
    REQUIRE_ECHO();
    Plant plant("127.0.225.1-127.0.225.4",
                {"--unconfigured", "127.0.225.2,127.0.225.3,127.0.225.4"});
    QVERIFY(plant.started());
    plant.holds("127.0.225.1", imageOf(1, "kt-one", {127, 0, 225, 1}));
    Workstation here;
    QCOMPARE(here.batch("name,ip,station_name\nPre,127.0.225.3,kt-pre\n"), 0);
    QVERIFY(here.scanned("127.0.225.1-127.0.225.5"));
    const QMap<QString, QString> states{{"127.0.225.1", "converter"},
                                        {"127.0.225.2", "new"},
                                        {"127.0.225.3", "new"},
                                        {"127.0.225.4", "new"},
                                        {"127.0.225.5", "no_converter"}};
    QCOMPARE(here.rowStates(), states);
    QCOMPARE(here.plant().model().cellText(*here.row("127.0.225.2"), PlantTableModel::State),
             QStringLiteral("new, no configuration"));

    // Its colour is no other state's, on the map and in the legend beside it.
    const QColor fresh = gui::stateColour(PlantState::New);
    for (const PlantState other : windowStates())
        QVERIFY(other == PlantState::New || gui::stateColour(other) != fresh);
    here.plant().show();
    QVERIFY(QTest::qWaitForWindowExposed(&here.plant()));
    gui::PlantMapView& map = *here.plant().Map_Plant;
    const QImage drawn = map.grab().toImage();
    const auto colourAt = [&](const QString& address) {
        return drawn.pixelColor(map.cellRect(*dottedDecimalAddress(address)).center());
    };
    QCOMPARE(colourAt("127.0.225.2"), fresh);
    QCOMPARE(colourAt("127.0.225.4"), fresh);
    QVERIFY(colourAt("127.0.225.1") != fresh);
    QVERIFY(colourAt("127.0.225.5") != fresh);
    gui::PlantMapLegend& legend = *here.plant().Legend_Plant;
    QCOMPARE(legend.states(), windowStates());
    QVERIFY(legend.isVisible());
    QCOMPARE(legend.grab().toImage().pixelColor(legend.swatchRect(PlantState::New).center()),
             fresh);
    keepPicture(&here.plant(), "new-converters");

    // The filter shows them alone.
    here.plant().CB_State->setCurrentIndex(
        static_cast<int>(windowStates().indexOf(PlantState::New)) + 1);
    QCOMPARE(here.plant().CB_State->currentText(), QStringLiteral("new, no configuration"));
    QCOMPARE(here.plant().Grid_Plant->model()->rowCount(), 3);
    here.plant().CB_State->setCurrentIndex(0);

    // Commission… is for one new converter.
    here.select({"127.0.225.1"});
    QVERIFY(!here.plant().Btn_Commission->isEnabled());
    here.select({"127.0.225.2", "127.0.225.3"});
    QVERIFY(!here.plant().Btn_Commission->isEnabled());
    here.plant().commissionSelected();
    QCOMPARE(here.prompts.notes.size(), 1);

    // A name no new configuration may take is refused, and nothing is made or sent.
    here.select({"127.0.225.2"});
    QVERIFY(here.plant().Btn_Commission->isEnabled());
    here.prompts.texts.push_back("bad/name");
    here.plant().commissionSelected();
    QCOMPARE(here.prompts.errors.size(), 1);
    QVERIFY(!here.plant().busy());
    // And a station name the Set Communication dialog refuses.
    here.prompts.texts.push_back("Fresh2");
    here.prompts.texts.push_back(QString(300, u'x'));
    here.plant().commissionSelected();
    QCOMPARE(here.prompts.errors.size(), 2);
    QVERIFY2(here.prompts.errors.last().contains("station_name"),
             qPrintable(here.prompts.errors.last()));
    QVERIFY(!QFileInfo::exists(here.path("PROJECTS/Fresh2")));
    QVERIFY(!here.plant().busy());

    // A new configuration for it: its address as the IP, the station name asked; sent, read
    // back, recorded as a converter that held nothing before.
    here.prompts.texts.push_back("<proposed>");
    here.prompts.texts.push_back("kt-fresh2");
    here.prompts.answers.push_back(true);
    QVERIFY(here.runs([&] { here.plant().commissionSelected(); }));
    QCOMPARE(here.prompts.errors.size(), 2);
    QVERIFY2(here.prompts.textPrompts.at(here.prompts.textPrompts.size() - 2)
                 .endsWith(" | kt-127-0-225-2"),
             qPrintable(here.prompts.textPrompts.join('\n')));
    QCOMPARE(here.prompts.questions.last(),
             QStringLiteral("Send the configuration kt-127-0-225-2 to the new converter at "
                            "127.0.225.2 and read it back?"));
    const gui::PlantRow* commissioned = here.row("127.0.225.2");
    QVERIFY2(commissioned->state == PlantState::Updated, qPrintable(commissioned->detail));
    QCOMPARE(readFile(plant.fileOf("127.0.225.2")), here.bankBin("kt-127-0-225-2"));
    QCOMPARE(commissioned->report()->stationName, QByteArray("kt-fresh2"));
    QCOMPARE(commissioned->configuration(), QStringLiteral("kt-127-0-225-2"));
    const Finished history = here.cli({"history", "127.0.225.2", "--json"}, Channels::Apart);
    QVERIFY2(history.output.contains("\"before\":{\"reason\":") &&
                 history.output.contains("\"state\":\"none\"}"),
             history.output.constData());

    // One of the workstation's configurations, picked by its name: proposed when its IP is the
    // converter's address.
    here.select({"127.0.225.3"});
    here.prompts.texts.push_back("<proposed>");
    here.prompts.answers.push_back(true);
    QVERIFY(here.runs([&] { here.plant().commissionSelected(); }));
    QVERIFY(here.prompts.textPrompts.last().endsWith(" | Pre"));
    QVERIFY2(here.row("127.0.225.3")->state == PlantState::Updated,
             qPrintable(here.row("127.0.225.3")->detail));
    QCOMPARE(readFile(plant.fileOf("127.0.225.3")), here.bankBin("Pre"));
    QCOMPARE(here.prompts.errors.size(), 2);
    // The one left new is untouched.
    QCOMPARE(here.row("127.0.225.4")->state, PlantState::New);
}

QTEST_MAIN(TestPlantWindow)
#include "tst_plant_window.moc"
