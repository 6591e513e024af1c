// The configurator's window on Windows, run by tests/windows/desktop.sh under Wine and Xvfb: the
// main window paints, and step 4 (Update Device) pings the converter and starts the real
// TCP_40853_Update.exe from the program folder, which updates the converter; the Plant window
// then finds that converter. Screenshots of each go to VELMARIX_SHOTS.

#include "ConfiguratorFixture.h"

#include "common/Ipv4Text.h"
#include "gui/TFBootTCP.h"
#include "gui/TLbButton.h"
#include "gui/plant/PlantTableModel.h"
#include "gui/plant/PlantWindow.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>

using namespace velmarix;
using namespace velmarix::gui;

class TestWindowsDesktop : public QObject {
    Q_OBJECT
private slots:
    void updateDeviceStartsTheUpdaterBesideIt();
    void thePlantWindowFindsTheConverter();
};

namespace {

// What the user sees: the whole screen, other programs' windows too.
bool saveScreen(const QString& path) {
    return QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

} // namespace

void TestWindowsDesktop::updateDeviceStartsTheUpdaterBesideIt() {
    const QString bin = qEnvironmentVariable("VELMARIX_WINDOWS_BIN");
    const QString address = qEnvironmentVariable("VELMARIX_DEVICE_ADDRESS");
    const QString device = qEnvironmentVariable("VELMARIX_DEVICE_FOLDER");
    const QString shots = qEnvironmentVariable("VELMARIX_SHOTS");
    QVERIFY2(!bin.isEmpty() && !address.isEmpty() && !device.isEmpty() && !shots.isEmpty(),
             "run by tests/windows/desktop.sh");
    const QStringList octets = address.split(u'.');
    QCOMPARE(octets.size(), 4);

    ActiveProject p("<Par_Gen></Par_Gen>");
    // The updater is found beside the configurator, as an installed copy has it.
    QVERIFY(QFile::copy(bin + "/TCP_40853_Update.exe", p.path("TCP_40853_Update.exe")));
    p.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
    QTest::qWait(500);
    QVERIFY(p.window->grab().save(shots + "/main-window.png"));
    QVERIFY(saveScreen(shots + "/desktop-main-window.png"));

    bool pinged = false;
    bool updaterShown = false;
    TFBootTCP* dialog = p.window->bootTcpDialog();
    whenShown(dialog, [&] {
        dialog->E_IP1->setText(octets[0]);
        dialog->E_IP2->setText(octets[1]);
        dialog->E_IP3->setText(octets[2]);
        dialog->E_IP4->setText(octets[3]);
        QSignalSpy done(dialog, &TFBootTCP::pingFinished);
        dialog->Btn_Ping->click();
        pinged = done.wait(20000) && dialog->Esegui_Ping && dialog->typedAddress() == address;
        QTest::qWait(300); // what the screen shows lags a little under Wine
        saveScreen(shots + "/update-device.png");
        if (!pinged) {
            dialog->reject();
            return;
        }
        dialog->Btn_Next->click();
        dialog->CB_Firmware->setChecked(false);
        dialog->CB_Read_Firm->setChecked(false);
        dialog->CB_Conf->setChecked(true);
        dialog->CB_Read_Conf->setChecked(true);
        // The updater's window, while it works or just after.
        QTimer::singleShot(3000, [&] { updaterShown = saveScreen(shots + "/updater.png"); });
        // Returns once the updater has ended; the dialog stays until the user closes it.
        dialog->Btn_Update->click();
        dialog->reject();
    });
    p.window->Btn_CreateBin->click();
    QVERIFY2(pinged, "the converter did not answer the ping");
    // Start_Program waits for the updater, whose window closes itself after a success.
    QTRY_VERIFY_WITH_TIMEOUT(updaterShown, 10000);
    QVERIFY2(p.prompts.errors.isEmpty(), qPrintable(p.prompts.errors.join('\n')));
    QFile held(device + "/bank.bin");
    QVERIFY2(held.open(QIODevice::ReadOnly), "the converter holds no image");
    QCOMPARE(held.readAll(), p.read("PROJECTS/P/bin/bank.bin"));
}

// The Plant window under Wine: Winsock's TFTP client and IcmpSendEcho off the window's thread,
// and the converter the first case updated found holding that image.
void TestWindowsDesktop::thePlantWindowFindsTheConverter() {
    const QString address = qEnvironmentVariable("VELMARIX_DEVICE_ADDRESS");
    const QString device = qEnvironmentVariable("VELMARIX_DEVICE_FOLDER");
    const QString shots = qEnvironmentVariable("VELMARIX_SHOTS");
    QVERIFY2(!address.isEmpty() && !device.isEmpty() && !shots.isEmpty(),
             "run by tests/windows/desktop.sh");
    Configurator c;
    c.start();
    c.window->show();
    c.window->Btn_Plant->click();
    PlantWindow* plant = c.window->plantWindow();
    QVERIFY(QTest::qWaitForWindowExposed(plant));
    plant->E_Range->setText(address + "-" + address);
    QSignalSpy finished(plant, &PlantWindow::workFinished);
    plant->Btn_Scan->click();
    QVERIFY(finished.wait(30000));
    const PlantRow* row = plant->model().rowOf(*dottedDecimalAddress(address));
    QVERIFY(row);
    QVERIFY2(row->state == PlantState::Converter, qPrintable(row->detail));
    QFile held(device + "/bank.bin");
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(row->image(), held.readAll());
    plant->Grid_Plant->selectRow(0);
    QTest::qWait(300); // what the screen shows lags a little under Wine
    QVERIFY(saveScreen(shots + "/plant-window.png"));
}

QTEST_MAIN(TestWindowsDesktop)
#include "tst_windows_desktop.moc"
