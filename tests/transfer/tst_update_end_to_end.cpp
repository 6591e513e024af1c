// Step 4 from the main window to the device: the simulator on 127.0.0.5 ends up holding the
// configuration's exact bank.bin.

#include "ConfiguratorFixture.h"
#include "RequireEcho.h"
#include "TransferFixtures.h"

#include "gui/TFBootTCP.h"
#include "gui/TLbButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>

using namespace velmarix;
using namespace velmarix::gui;

// Drives the update dialog as a user would, with the real updater and a running simulator, and
// then compares the files on both sides. The project, the firmware and a link to the updater are
// put in place first, and the handler for the dialog is registered before the click that opens it.
// The handler stores what it sees in local variables, which are checked after the dialog has
// closed.
class TestUpdateEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void updateDeviceReachesTheDevice();
};

void TestUpdateEndToEnd::updateDeviceReachesTheDevice() {
    REQUIRE_ECHO();
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.5"));
    ActiveProject p("<Par_Gen><PROFINET_IP1>10</PROFINET_IP1><PROFINET_IP2>0</PROFINET_IP2>"
                    "<PROFINET_IP3>0</PROFINET_IP3><PROFINET_IP4>7</PROFINET_IP4></Par_Gen>");
    const QString updater = QStringLiteral(VELMARIX_UPDATER);
    // Linked under its own file name into the program folder of the test.
    QVERIFY(QFile::link(updater, p.path(QFileInfo(updater).fileName())));
    const QByteArray firmware(5000, 'f');
    p.write("MASTER/sim40853.sim", firmware);
    p.state.Last_IP = "127.0.0.5";

    TFBootTCP* dialog = p.window->bootTcpDialog();
    QString pingLine;
    bool reachedPage2 = false;
    whenShown(dialog, [&] {
        // The spy must exist before the click, or a quick answer could be missed.
        QSignalSpy pinged(dialog, &TFBootTCP::pingFinished);
        dialog->Btn_Ping->click();
        pinged.wait(15000);
        pingLine = dialog->LPing->text();
        dialog->Btn_Next->click();
        reachedPage2 = dialog->Btn_Update->isVisible();
        // Runs the real updater and waits for it (its window closes itself after a success).
        if (reachedPage2)
            dialog->Btn_Update->click();
        // Closes the dialog on both paths, so a failed ping does not leave it open.
        dialog->reject();
    });
    p.window->Btn_CreateBin->click();

    QCOMPARE(pingLine, QStringLiteral("Device Found!"));
    QVERIFY(reachedPage2);
    QCOMPARE(p.state.Last_IP, QStringLiteral("127.0.0.5"));
    const QByteArray image = p.read("PROJECTS/P/bin/bank.bin");
    QCOMPARE(image.size(), 2048);
    QCOMPARE(readFile(device.folder.path() + "/bank.bin"), image);
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
    QVERIFY(p.prompts.errors.isEmpty());
}

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
