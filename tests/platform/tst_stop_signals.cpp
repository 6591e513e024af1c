// How the plant commands and the simulator take Ctrl-C, SIGTERM and SIGHUP: in stages, never
// cutting short the report that follows, and leaving alone a signal the user chose to ignore.

#include "platform/StopSignals.h"

#include <QTest>

#include <csignal>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmarix::platform;

namespace {

bool handlerIs(int number, void (*handler)(int)) {
    struct sigaction current {};
    return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == handler;
}

void setHandler(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

} // namespace

class TestStopSignals : public QObject {
    Q_OBJECT
private slots:
    void stages_data();
    void stages();
    void aSignalAfterTheWorkEndedDoesNotCutTheReport();
    void withoutASignalTheDefaultsComeBack();
    void anIgnoredHangupStaysIgnored();
    void aThirdCtrlCEndsTheProcess();
    void cleanup();
};

void TestStopSignals::cleanup() {
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        setHandler(number, SIG_DFL);
}

void TestStopSignals::stages_data() {
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("noNewWork");
    QTest::addColumn<bool>("stopRunning");
    QTest::newRow("Ctrl-C: what runs may end") << QList<int>{SIGINT} << true << false;
    QTest::newRow("Ctrl-C twice: what runs stops") << QList<int>{SIGINT, SIGINT} << true << true;
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << true << true;
    QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << true << true;
}

void TestStopSignals::stages() {
    QFETCH(QList<int>, sent);
    QFETCH(bool, noNewWork);
    QFETCH(bool, stopRunning);
    // Told on the object's own thread, read here.
    std::mutex toldLock;
    QList<StopSignals::Stage> told;
    const auto lastTold = [&] {
        const std::lock_guard lock(toldLock);
        return told.isEmpty() ? std::optional<StopSignals::Stage>() : told.last();
    };
    StopSignals stopSignals([&](StopSignals::Stage stage) {
        const std::lock_guard lock(toldLock);
        told.append(stage);
    });
    for (const int number : sent)
        ::raise(number);
    QTRY_COMPARE(stopSignals.noNewWork().stop_requested(), noNewWork);
    QTRY_COMPARE(stopSignals.stopRunning().stop_requested(), stopRunning);
    QTest::qWait(100); // a further, wrong stage would show now
    QCOMPARE(stopSignals.stopRunning().stop_requested(), stopRunning);
    QCOMPARE(stopSignals.signal(), sent.first());
    QCOMPARE(lastTold(), std::optional(stopRunning ? StopSignals::Stage::StopRunning
                                                   : StopSignals::Stage::NoNewWork));
}

// The work ended soon after the first Ctrl-C; a second one, pressed while the program prints what
// it did, must not kill it with the report half written.
void TestStopSignals::aSignalAfterTheWorkEndedDoesNotCutTheReport() {
    {
        StopSignals stopSignals;
        ::raise(SIGINT);
        QTRY_VERIFY(stopSignals.noNewWork().stop_requested());
    }
    ::raise(SIGINT);
    ::raise(SIGTERM);
    QVERIFY(true); // still here
}

void TestStopSignals::withoutASignalTheDefaultsComeBack() {
    {
        StopSignals stopSignals;
        QVERIFY(!handlerIs(SIGINT, SIG_DFL));
    }
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        QVERIFY(handlerIs(number, SIG_DFL));
}

// Under nohup the terminal going away is no reason to stop.
void TestStopSignals::anIgnoredHangupStaysIgnored() {
    setHandler(SIGHUP, SIG_IGN);
    {
        StopSignals stopSignals;
        QVERIFY(handlerIs(SIGHUP, SIG_IGN));
        ::raise(SIGHUP);
        QTest::qWait(100);
        QVERIFY(!stopSignals.noNewWork().stop_requested());
        QCOMPARE(stopSignals.signal(), 0);
    }
    QVERIFY(handlerIs(SIGHUP, SIG_IGN));
}

// When a transfer is stuck in the system, the user's third Ctrl-C still ends the process.
void TestStopSignals::aThirdCtrlCEndsTheProcess() {
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        StopSignals stopSignals;
        for (int i = 0; i < 3; ++i)
            ::raise(SIGINT);
        ::sleep(5);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT,
             qPrintable(QString::number(status)));
}

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stop_signals.moc"
