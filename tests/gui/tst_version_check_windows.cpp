// The version check as the windows run it, against a server of the test's own on 127.0.0.1:
// the main window's timer and the Options window's button, without freezing.

#include "ConfiguratorFixture.h"
#include "HttpTestServer.h"

#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"
#include "gui/VersionChecker.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using namespace velmarix;
using namespace velmarix::gui;
using namespace std::chrono_literals;

namespace {

// The configurator with the real version check pointed at `server`.
struct CheckingConfigurator {
    CheckingConfigurator(const QString& server, std::chrono::milliseconds timeout = 15s)
        : checker(server, timeout) {
        const Startup startup = openSession(state, folder.path());
        window = std::make_unique<TFVelmarixFirmWare>(
            state, MainWindowServices{prompts, urls, checker}, startup.notice);
    }
    QTemporaryDir folder;
    ProgramState state;
    FakePrompts prompts;
    FakeUrlOpener urls;
    VersionChecker checker;
    std::unique_ptr<TFVelmarixFirmWare> window;
};

} // namespace

class TestVersionCheckWindows : public QObject {
    Q_OBJECT
private slots:
    void timerShowsTheLink_data();
    void timerShowsTheLink();
    void silentServerLeavesTheWindowUsable();
};

void TestVersionCheckWindows::timerShowsTheLink_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("shown");
    QTest::newRow("newer") << QByteArray("VER. 1.002") << true;
    QTest::newRow("same") << QByteArray("VER. 1.000") << false;
}

void TestVersionCheckWindows::timerShowsTheLink() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, shown);
    HttpTestServer server({200, reply, {}, false});
    CheckingConfigurator c(server.url());
    c.window->show();
    c.window->LL_Update->show(); // an earlier notice disappears when no newer version is found
    c.window->Timer_UpdateTimer();
    QTRY_COMPARE(server.requests.size(), 1);
    QTRY_COMPARE(c.window->LL_Update->isVisible(), shown);
    if (shown)
        QVERIFY(c.window->LL_Update->text().contains(
            "New Version Available. Click Here for more Details"));
}

void TestVersionCheckWindows::silentServerLeavesTheWindowUsable() {
    HttpTestServer server({200, {}, {}, true});
    CheckingConfigurator c(server.url(), 1500ms);
    c.state.Enable_Internet = c.state.Enable_Update = true;
    TFSoftOptions* options = c.window->softOptionsDialog();
    options->show();
    int ticks = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(10);
    QSignalSpy checked(options, &TFSoftOptions::versionChecked);
    options->Btn_Check_Update->click();
    QVERIFY(!options->Btn_Check_Update->isEnabled());
    // Meanwhile the window takes clicks.
    options->CB_Update->click();
    options->CB_Update->click();
    QVERIFY(checked.wait(10000));
    QVERIFY2(ticks >= 50, qPrintable(QString::number(ticks)));
    QCOMPARE(options->LL_Check_Update->text(), QStringLiteral("No Update Available"));
    QVERIFY(options->Btn_Check_Update->isEnabled());
}

QTEST_MAIN(TestVersionCheckWindows)
#include "tst_version_check_windows.moc"
