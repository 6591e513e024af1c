// The version check as the windows run it, against a server of the test's own on 127.0.0.1:
// the main window's timer and the Options window's button, without freezing.

#include "ConfiguratorFixture.h"
#include "HttpTestServer.h"
#include "VersionReplies.h"

#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"
#include "gui/VersionChecker.h"
#include "versioncheck/VersionCheck.h"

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
    for (const char* name : {"newer", "equal"})
        QTest::newRow(name) << versionReply(name).body << versionReply(name).newer;
}

void TestVersionCheckWindows::timerShowsTheLink() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, shown);
    HttpTestServer server({200, reply, {}, false});
    CheckingConfigurator c(server.url());
    c.window->show();
    // The notice starts the other way round, so only the checker's answer can bring it where the
    // row expects it: a newer version shows it, none hides an earlier one.
    c.window->LL_Update->setVisible(!shown);
    c.window->Timer_UpdateTimer();
    QTRY_COMPARE(c.window->LL_Update->isVisible(), shown);
    QCOMPARE(server.requests.size(), 1);
    if (shown)
        QCOMPARE(c.window->LL_Update->text(),
                 QString("<a href=\"" + downloadPageUrl() +
                         "\">New Version Available. Click Here for more Details</a>"));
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
