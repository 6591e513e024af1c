// The longest stall of the windows' thread while the configurator waits: a ping sequence to a
// silent address, a version check against a server that never answers, and the wait for an
// updater that sleeps. An event-loop probe fires every millisecond and records the longest gap.

#include "FakeServices.h"
#include "HttpTestServer.h"
#include "ScriptedPinger.h"

#include "gui/Prompts.h"
#include "gui/TFBootTCP.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/TLbButton.h"
#include "gui/VersionChecker.h"
#include "platform/UrlOpener.h"
#include "session/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace velmarix;
using namespace velmarix::gui;
using namespace std::chrono_literals;

namespace {

// The longest gap between two ticks of a 1 ms timer while `run` lasts (in ms).
double longestStall(const std::function<void(QEventLoop&)>& run) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    probe.start(1);
    QEventLoop loop;
    run(loop);
    loop.exec();
    return static_cast<double>(longest) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir root;
    ProgramState state;
    FakePrompts prompts;
    FakeUrlOpener urls;
    HttpTestServer silentServer({200, {}, {}, true});
    VersionChecker checker(silentServer.url(), 3s);
    const Startup startup = openSession(state, root.path());
    TFVelmarixFirmWare window(
        state,
        // A device that never answers.
        MainWindowServices{prompts, urls, checker, scriptedPingers(ScriptedDevice("n"))},
        startup.notice);
    window.show();

    TFBootTCP* boot = window.bootTcpDialog();
    boot->setPingLimits(PingLimits{400ms, 3000ms, 2});
    boot->show();
    const double ping = longestStall([&](QEventLoop& loop) {
        QObject::connect(boot, &TFBootTCP::pingFinished, &loop, &QEventLoop::quit);
        boot->Btn_Ping->click();
    });
    boot->hide();

    const double version = longestStall([&](QEventLoop& loop) {
        checker.checkForNewerVersion(&loop, [&loop](bool) { loop.quit(); });
    });

    const double updater = longestStall([&](QEventLoop& loop) {
        QTimer::singleShot(0, &loop, [&] {
            window.Start_Program(QStringLiteral("/bin/sleep"), {QStringLiteral("2")}, true);
            loop.quit();
        });
    });

    out << "ping sequence to a silent address: " << ping << " ms\n";
    out << "version check, server never answers: " << version << " ms\n";
    out << "waiting for an updater that sleeps: " << updater << " ms\n";
    return 0;
}
