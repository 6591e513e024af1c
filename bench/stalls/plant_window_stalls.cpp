// The longest stall of the Plant window's thread while it scans a /24 holding 50 simulated
// converters and then updates all 50 (kt40853-sim --fleet on loopback). An event-loop probe
// fires every millisecond and records the longest gap.

#include "FakeServices.h"

#include "common/Ipv4Text.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/plant/PlantTableModel.h"
#include "gui/plant/PlantWindow.h"
#include "session/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// The longest gap between two ticks of a 1 ms timer until `window` ends its work (in ms).
double longestStall(PlantWindow& window, const std::function<void()>& start) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer probe;
    // Qt's default coarse timers may shift their ticks to save wake-ups, which would blur the gaps
    // measured here.
    probe.setTimerType(Qt::PreciseTimer);
    // The tick is delivered only when the window's thread is back in its event loop. If a handler
    // holds the thread for 40 ms, the next tick comes about 40 ms after the last, and that gap is
    // kept; an idle thread gives about 1 ms.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QObject::connect(&window, &PlantWindow::workFinished, &loop, &QEventLoop::quit);
    probe.start(1);
    // The work starts from inside the running loop. If it were called before exec and finished at
    // once, the quit would come too early to have an effect and the loop would never end.
    QTimer::singleShot(0, &loop, start);
    loop.exec();
    return static_cast<double>(longest) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir site;
    QTemporaryDir root;
    // Declared after the two folders, so it is destroyed before they are removed.
    QProcess plant;
    // With the channels merged, output on either one ends the wait for the simulator below.
    plant.setProcessChannelMode(QProcess::MergedChannels);
    plant.start(QStringLiteral(VELMARIX_SIM),
                {"--fleet", "127.0.220.1-127.0.220.50", "--dir", site.path()});
    if (!plant.waitForReadyRead(5000)) {
        out << "the simulator did not start\n";
        return 1;
    }
    QString rows = QStringLiteral("name,ip,station_name\n");
    for (int i = 1; i <= 50; ++i)
        rows += QStringLiteral("B%1,127.0.220.%1,kt-b%1\n").arg(i);
    QFile csv(root.path() + "/plant.csv");
    if (!csv.open(QIODevice::WriteOnly) || csv.write(rows.toUtf8()) < 0)
        return 1;
    // Closing flushes the rows to disk before another process reads them.
    csv.close();
    // Blocks until the tool ends. A tool that cannot be started or crashes gives a negative value,
    // so it stops the benchmark too.
    if (QProcess::execute(QStringLiteral(VELMARIX_CLI),
                          {"--root", root.path(), "batch", csv.fileName()}) != 0) {
        out << "batch refused the plant\n";
        return 1;
    }

    ProgramState state;
    // The fakes are declared before the main window that is given them, so they outlive it.
    FakePrompts prompts;
    FakeUrlOpener urls;
    FakeUpdateChecker checker;
    const Startup startup = openSession(state, root.path());
    TFVelmarixFirmWare main(state, MainWindowServices{prompts, urls, checker}, startup.notice);
    PlantWindow& window = *main.plantWindow();
    window.show();
    window.E_Range->setText(QStringLiteral("127.0.220.0/24"));
    const double scan = longestStall(window, [&] { window.scan(); });

    window.Grid_Plant->selectAll();
    window.CB_Firmware->setChecked(false);
    window.CB_ReadFirmware->setChecked(false);
    // Queued before the update starts, so the answer is ready when the prompts are asked.
    prompts.answers.push_back(true);
    const double update = longestStall(window, [&] { window.updateSelected(); });
    // A short stall means little if the updates failed, so the number updated is printed and
    // decides the exit status: 0 only for all 50.
    int updated = 0;
    for (const PlantRow& row : window.model().rows())
        updated += row.state == PlantState::Updated;

    out << "Plant window, scan of a /24 holding 50 converters: " << scan << " ms\n";
    out << "Plant window, update of 50 converters: " << update << " ms (" << updated
        << " updated)\n";
    plant.terminate();
    plant.waitForFinished(3000);
    return updated == 50 ? 0 : 1;
}
