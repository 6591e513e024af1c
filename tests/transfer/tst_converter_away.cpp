// A converter that does not answer at a transfer's start (restarting, a cable being moved) is
// asked again a bounded number of times, with growing waits; every other answer stays final.
// Against the simulator's faults on loopback, each case on addresses of its own (127.0.186.*);
// the waits are shortened through the rule's own parameters, except in the rollout's cases,
// which run the command as an engineer does.

#include "JsonContract.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"
#include "TransferFixtures.h"

#include "common/Ipv4Text.h"
#include "deviceupdate/BusyRetry.h"
#include "deviceupdate/UpdateRun.h"
#include "fleet/ConverterUpdate.h"
#include "localisation/LangStrings.h"
#include "tftp/TftpClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <signal.h>

using namespace velmarix;
using namespace std::chrono_literals;

namespace {

const QString kCli = QStringLiteral(VELMARIX_CLI);

updater::AwayRetry quickAway(int retries, std::chrono::milliseconds wait) {
    updater::AwayRetry rule;
    rule.retries = retries;
    rule.firstWait = wait;
    rule.longestWait = wait * 2;
    rule.firstAnswer = 400ms;
    return rule;
}

// A single converter on `address` holding a valid image, started with the fault options
// `faults`, and the image a run sends it.
struct Converter {
    Converter(const QString& at, const QStringList& faults) : address(at) {
        writeFile(server.folder.path() + "/bank.bin", validImage(7));
        writeFile(work.path() + "/bank.bin", validImage(9));
        started = startSimulator(server, address, 2007, faults);
    }
    UpdateRequest request(bool send = true) const {
        UpdateRequest r;
        r.address = address;
        r.port = 2007;
        r.options = UpdateOptions{false, false, send, true};
        r.imagePath = work.path() + "/bank.bin";
        r.firmwarePath = work.path() + "/sim40853.sim";
        return r;
    }
    // The client ports the simulator heard requests from while it was silent: one a try.
    QSet<QByteArray> unansweredTries() {
        while (server.process.waitForReadyRead(200))
            log += server.process.readAll();
        log += server.process.readAll();
        QSet<QByteArray> ports;
        for (const QByteArray& line : log.split('\n'))
            if (line.contains("not answered: the device is silent"))
                ports.insert(line.split(' ').front());
        return ports;
    }
    QString address;
    Server server;
    QTemporaryDir work;
    QByteArray log;
    bool started = false;
};

// A run's lines and waits, from whichever thread says them.
struct Lines {
    updater::UpdateReport report() {
        updater::UpdateReport r;
        r.step = [this](const QString& line) {
            const std::lock_guard lock(mutex);
            said << line;
        };
        r.progress = [](int) {};
        r.busy = [this](const updater::BusyWait& wait) {
            const std::lock_guard lock(mutex);
            waits.push_back(wait);
        };
        return r;
    }
    QString all() const { return said.join('\n'); }
    std::mutex mutex;
    QStringList said;
    std::vector<updater::BusyWait> waits;
};

tftp::TftpClient quickClient(const QString& address) {
    tftp::ClientLimits limits;
    limits.firstAnswer = 600ms;
    return tftp::TftpClient({*dottedDecimalAddress(address), 2007}, limits);
}

} // namespace

class TestConverterAway : public QObject {
    Q_OBJECT
private slots:
    void theWaitsGrowToTheirBound();
    void anUpdateWaitsForARestartingConverter();
    void aConverterThatStaysAwayFailsNamingItsTries();
    void aStopEndsAWaitAtOnce_data();
    void aStopEndsAWaitAtOnce();
    void silenceOnceMovedStaysFinal_data();
    void silenceOnceMovedStaysFinal();
    void otherAnswersStayFinal_data();
    void otherAnswersStayFinal();
    void theSimulatorsFaults_data();
    void theSimulatorsFaults();
    void aRowSaysItsRetries();
    void aRolloutRetriesAndCountsThem();
    void aCtrlCEndsARolloutsWaitAtOnce();
};

void TestConverterAway::theWaitsGrowToTheirBound() {
    const updater::AwayRetry rule;
    QList<qint64> waits;
    for (int retried = 0; retried < rule.retries; ++retried)
        waits << updater::awayWaitAfter(rule, retried).count();
    QCOMPARE(waits, (QList<qint64>{2000, 4000, 8000}));
    updater::BusyWait wait{1, 4, 2000ms};
    wait.silent = true;
    QCOMPARE(updater::busyWaitText(wait),
             QStringLiteral("not answering; trying again in 2 s (try 2 of 4)"));
}

// Silent for its first second: the run asks again until it answers, saying so each time, and
// the converter ends holding the image sent.
void TestConverterAway::anUpdateWaitsForARestartingConverter() {
    Converter converter("127.0.186.1", {"--restarting", "127.0.186.1", "--restart-seconds", "1"});
    QVERIFY(converter.started);
    Lines lines;
    const updater::UpdateOutcome outcome =
        updater::runUpdate(converter.request(), converter.address, lines.report(), {}, nullptr,
                           nullptr, {}, quickAway(6, 200ms));
    QVERIFY2(outcome == updater::UpdateOutcome::Done, qPrintable(lines.all()));
    QVERIFY(!lines.waits.empty());
    QVERIFY(lines.waits.size() <= 6);
    QVERIFY(lines.waits.front().silent);
    QCOMPARE(lines.waits.front().tries, 7);
    QVERIFY2(lines.all().contains("Sending bank.bin: the converter at 127.0.186.1:2007 is not "
                                  "answering; trying again in 0.2 s (try 2 of 7)"),
             qPrintable(lines.all()));
    QVERIFY(!converter.unansweredTries().isEmpty());
    QCOMPARE(readFile(converter.server.folder.path() + "/bank.bin"), validImage(9));
}

// Silent for a minute: three tries, never a fourth, and a failure that names them; nothing
// stored.
void TestConverterAway::aConverterThatStaysAwayFailsNamingItsTries() {
    Converter converter("127.0.186.2", {"--restarting", "127.0.186.2", "--restart-seconds", "60"});
    QVERIFY(converter.started);
    Lines lines;
    const updater::UpdateOutcome outcome =
        updater::runUpdate(converter.request(), converter.address, lines.report(), {}, nullptr,
                           nullptr, {}, quickAway(2, 100ms));
    QCOMPARE(outcome, updater::UpdateOutcome::Failed);
    QCOMPARE(lines.waits.size(), std::size_t{2});
    QVERIFY2(lines.said.back().endsWith(
                 "Sending bank.bin failed: no answer from the device; still no answer after 3 "
                 "tries"),
             qPrintable(lines.said.back()));
    QCOMPARE(converter.unansweredTries().size(), 3);
    QCOMPARE(readFile(converter.server.folder.path() + "/bank.bin"), validImage(7));
}

void TestConverterAway::aStopEndsAWaitAtOnce_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("noNewTry");
    QTest::newRow("a stop of the running work") << "127.0.186.3" << false;
    QTest::newRow("nothing new to start (the first Ctrl-C)") << "127.0.186.4" << true;
}

// Waits of 10 s; either stop a moment into the first ends the run within a moment, failed,
// naming the tries.
void TestConverterAway::aStopEndsAWaitAtOnce() {
    QFETCH(QString, address);
    QFETCH(bool, noNewTry);
    Converter converter(address, {"--restarting", address, "--restart-seconds", "60"});
    QVERIFY(converter.started);
    Lines lines;
    const updater::UpdateReport report = lines.report();
    const UpdateRequest request = converter.request();
    std::stop_source stop;
    updater::BusyRetry busy;
    if (noNewTry)
        busy.noNewTry = stop.get_token();
    updater::AwayRetry away = quickAway(3, 10s);
    updater::UpdateOutcome outcome = updater::UpdateOutcome::Done;
    QElapsedTimer clock;
    clock.start();
    std::thread run([&] {
        outcome = updater::runUpdate(request, converter.address, report,
                                     noNewTry ? std::stop_token() : stop.get_token(), nullptr,
                                     nullptr, busy, away);
    });
    QTest::qWait(900); // the first try waits 400 ms for an answer, then the wait begins
    stop.request_stop();
    run.join();
    QCOMPARE(outcome, updater::UpdateOutcome::Failed);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(lines.waits.size(), std::size_t{1});
    QVERIFY2(lines.said.back().endsWith("; stopped while it waited, after 1 try"),
             qPrintable(lines.said.back()));
}

void TestConverterAway::silenceOnceMovedStaysFinal_data() {
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("tries");
    QTest::newRow("nothing moved: asked again to the bound") << false << 3;
    QTest::newRow("the file moved, then silence: final") << true << 1;
}

// The rule alone, on transfers that end as a silent converter's do: only a transfer of which
// nothing moved is asked again.
void TestConverterAway::silenceOnceMovedStaysFinal() {
    QFETCH(bool, moved);
    QFETCH(int, tries);
    int asked = 0;
    const Status outcome =
        updater::whileBusyOrAway({}, quickAway(2, 1ms), {}, {}, [&](bool& progressed) {
            ++asked;
            progressed = moved;
            return Status::failure("Sending bank.bin failed: no answer from the device");
        });
    QCOMPARE(asked, tries);
    QCOMPARE(outcome.error().endsWith("still no answer after 3 tries"), !moved);
}

void TestConverterAway::otherAnswersStayFinal_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("error");
    QTest::newRow("an upload refused") << "127.0.186.5" << QStringList{"--refuse-uploads"} << true
                                       << "the device answered \"this converter takes no "
                                          "uploads\" (TFTP error 2)";
    QTest::newRow("no configuration to read back")
        << "127.0.186.6" << QStringList{"--unconfigured"} << false
        << "the device answered \"file not found\" (TFTP error 1)";
    // It took the image and answers no more: the read-back's silence is retried, then fails.
    QTest::newRow("silent once written, a read-back unanswered")
        << "127.0.186.7" << QStringList{"--silent-after-write"} << true
        << "no answer from the device; still no answer after 3 tries";
}

// A converter's own answer is not asked again; only silence at a transfer's start is.
void TestConverterAway::otherAnswersStayFinal() {
    QFETCH(QString, address);
    QFETCH(QStringList, faults);
    QFETCH(bool, send);
    QFETCH(QString, error);
    Converter converter(address, {faults.front(), address});
    QVERIFY(converter.started);
    Lines lines;
    const updater::UpdateOutcome outcome =
        updater::runUpdate(converter.request(send), converter.address, lines.report(), {}, nullptr,
                           nullptr, {}, quickAway(2, 100ms));
    QCOMPARE(outcome, updater::UpdateOutcome::Failed);
    QVERIFY2(lines.said.back().endsWith(error), qPrintable(lines.all()));
    const bool silence = error.contains("no answer");
    QCOMPARE(lines.waits.size(), std::size_t{silence ? 2u : 0u});
}

void TestConverterAway::theSimulatorsFaults_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("fault");
    QTest::newRow("a corrupt store") << "127.0.186.8"
                                     << "--corrupt-store";
    QTest::newRow("silent after a write") << "127.0.186.9"
                                          << "--silent-after-write";
    QTest::newRow("no configuration yet") << "127.0.186.10"
                                          << "--unconfigured";
    QTest::newRow("restarting") << "127.0.186.11"
                                << "--restarting";
}

// What later tests rely on: each fault as a client sees it, and the files the converter keeps.
void TestConverterAway::theSimulatorsFaults() {
    QFETCH(QString, address);
    QFETCH(QString, fault);
    Converter converter(address, {fault, address, "--restart-seconds", "1.5"});
    QVERIFY(converter.started);
    const QString kept = converter.server.folder.path() + "/bank.bin";
    const tftp::TftpClient client = quickClient(address);
    const auto read = [&] { return client.get("bank.bin", 4096, {}); };
    if (fault == "--unconfigured") {
        // The folder holds an image, but the converter holds none until it is sent one.
        QCOMPARE(read().error(),
                 QStringLiteral("Reading bank.bin failed: the device answered \"file not "
                                "found\" (TFTP error 1)"));
        QVERIFY(client.put("bank.bin", validImage(4), {}).ok());
        QCOMPARE(read().value(), validImage(4));
        return;
    }
    if (fault == "--restarting") {
        QCOMPARE(read().error(),
                 QStringLiteral("Reading bank.bin failed: no answer from the device"));
        QTest::qWait(1500);
        QCOMPARE(read().value(), validImage(7));
        return;
    }
    QVERIFY(read().ok());
    const Status sent = client.put("bank.bin", validImage(4), {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    if (fault == "--silent-after-write") {
        QCOMPARE(readFile(kept), validImage(4));
        QCOMPARE(read().error(),
                 QStringLiteral("Reading bank.bin failed: no answer from the device"));
        return;
    }
    // One byte changed: what it serves back differs from what it was sent, and is what it keeps.
    const Result<QByteArray> back = read();
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value().size(), validImage(4).size());
    QVERIFY(back.value() != validImage(4));
    QCOMPARE(readFile(kept), back.value());
    int differing = 0;
    for (qsizetype i = 0; i < back.value().size(); ++i)
        differing += back.value()[i] != validImage(4)[i];
    QCOMPARE(differing, 1);
}

// The update of one converter as rollout and the Plant window run it: the steps say each wait,
// and the row's reason how often it was asked again and why, in the user's language.
void TestConverterAway::aRowSaysItsRetries() {
    REQUIRE_ECHO();
    Converter converter("127.0.186.12", {"--restarting", "127.0.186.12", "--restart-seconds", "1"});
    QVERIFY(converter.started);
    LangStrings texts;
    texts.Load_Default_Lang();
    fleet::RolloutSettings settings;
    settings.options = UpdateOptions{false, false, true, true};
    settings.texts = &texts;
    settings.away = quickAway(6, 200ms);
    QTemporaryDir project;
    QVERIFY(QDir().mkpath(project.path() + "/bin"));
    QStringList steps;
    int waits = 0;
    const fleet::ConverterOutcome outcome = fleet::updateConverter(
        project.path(), validImage(9), *dottedDecimalAddress(converter.address), settings, {},
        [&](const QString& step, int) { steps << step; },
        [&](const updater::BusyWait&) { ++waits; });
    QCOMPARE(outcome.state, PlantState::Updated);
    QVERIFY(waits > 0);
    QCOMPARE(outcome.retries.silent, waits);
    QCOMPARE(outcome.retries.busy, 0);
    QCOMPARE(outcome.reason, QStringLiteral("retries: %1; no answer at first").arg(waits));
    QVERIFY2(steps.join('\n').contains("is not answering; trying again in 0.2 s (try 2 of 7)"),
             qPrintable(steps.join('\n')));
    QCOMPARE(readFile(converter.server.folder.path() + "/bank.bin"), validImage(9));
}

// As an engineer runs it: one converter of each plan restarting for 6 s (longer than a try
// waits for its first answer) is updated after a retry, and the row and summary say so, in text
// and as JSON; one that stays silent fails naming its tries, with --retries 1.
void TestConverterAway::aRolloutRetriesAndCountsThem() {
    REQUIRE_ECHO();
    Plant plant("127.0.186.21-127.0.186.26",
                {"--restarting", "127.0.186.22,127.0.186.25", "--restart-seconds", "6"});
    QVERIFY(plant.started());
    Plant away("127.0.186.31-127.0.186.31",
               {"--restarting", "127.0.186.31", "--restart-seconds", "300"});
    QVERIFY(away.started());
    struct Run {
        QTemporaryDir root;
        QString plan;
        QProcess process;
        void start(const QString& names, int first, int count, const QStringList& more) {
            // Each its own station name, as a plant's converters have.
            QString rows = "name,ip,station_name\n";
            for (int i = 0; i < count; ++i)
                rows += QStringLiteral("%1%2,127.0.186.%3,%1%2\n").arg(names).arg(i).arg(first + i);
            plan = root.path() + "/plant.csv";
            writeFile(plan, rows.toUtf8());
            QVERIFY(runToEnd(kCli, {"--root", root.path(), "batch", plan}).exitCode == 0);
            process.start(kCli, QStringList{"--root", root.path(), "rollout", plan, "--no-firmware",
                                            "--no-read-firmware"} +
                                    more);
        }
        QByteArray finish() {
            if (!process.waitForFinished(60000))
                process.kill();
            return process.readAllStandardOutput();
        }
    };
    Run text, json, stays;
    text.start("T", 21, 3, {});
    json.start("J", 24, 3, {"--json", "--retries", "2"});
    stays.start("S", 31, 1, {"--retries", "1"});

    const QByteArray textOut = text.finish();
    QCOMPARE(text.process.exitCode(), 0);
    QVERIFY2(textOut.contains("T1  127.0.186.22  updated: retries: 1; no answer at first"),
             textOut.constData());
    QVERIFY2(textOut.contains("3 updated, 0 in step, 0 failed; 1 needed retries"),
             textOut.constData());
    QVERIFY2(textOut.contains("T0  127.0.186.21  updated\n"), textOut.constData());

    const QByteArray jsonOut = json.finish();
    QCOMPARE(json.process.exitCode(), 0);
    QVERIFY2(jsonContractBroken(jsonOut).isEmpty(), qPrintable(jsonContractBroken(jsonOut)));
    const QList<QByteArray> objects = jsonOut.trimmed().split('\n');
    QCOMPARE(objects.size(), 4);
    int retriedRows = 0;
    for (qsizetype i = 0; i + 1 < objects.size(); ++i) {
        const QJsonObject row = QJsonDocument::fromJson(objects[i]).object();
        QCOMPARE(row["state"].toString(), QStringLiteral("updated"));
        if (row["address"].toString() == "127.0.186.25") {
            QCOMPARE(row["retries"].toInt(), 1);
            ++retriedRows;
        } else {
            QVERIFY(!row.contains("retries"));
        }
    }
    QCOMPARE(retriedRows, 1);
    QCOMPARE(QJsonDocument::fromJson(objects.back()).object()["retried"].toInt(), 1);
    QCOMPARE(readFile(plant.fileOf("127.0.186.25")),
             readFile(json.root.path() + "/PROJECTS/J1/bin/bank.bin"));

    const QByteArray staysOut = stays.finish();
    QCOMPARE(stays.process.exitCode(), 1);
    QVERIFY2(staysOut.contains("S0  127.0.186.31  failed: Sending bank.bin failed: no answer "
                               "from the device; still no answer after 2 tries"),
             staysOut.constData());
    QVERIFY2(staysOut.contains("0 updated, 0 in step, 1 failed; 1 needed retries\n"),
             staysOut.constData());
    QVERIFY(!QFile::exists(away.fileOf("127.0.186.31")));
}

// Ctrl-C while a rollout waits to ask a silent converter again (to read what it holds before
// its change): the wait ends at once, the converter is not touched, and the rollout ends as an
// interrupted one does (130, said on stderr).
void TestConverterAway::aCtrlCEndsARolloutsWaitAtOnce() {
    REQUIRE_ECHO();
    Plant plant("127.0.186.41-127.0.186.41",
                {"--restarting", "127.0.186.41", "--restart-seconds", "300"});
    QVERIFY(plant.started());
    QTemporaryDir root;
    const QString plan = root.path() + "/plant.csv";
    writeFile(plan, "name,ip\nC0,127.0.186.41\n");
    QVERIFY(runToEnd(kCli, {"--root", root.path(), "batch", plan}).exitCode == 0);
    QProcess rollout;
    rollout.setProcessChannelMode(QProcess::MergedChannels);
    rollout.start(kCli, {"--root", root.path(), "rollout", plan, "--no-firmware",
                         "--no-read-firmware", "--retries", "1"});
    QVERIFY(rollout.waitForStarted());
    // The first try's request reaches the silent converter; that try gives up 5 s after, and
    // the wait of 2 s begins: Ctrl-C lands a second into it.
    QElapsedTimer clock;
    clock.start();
    while (!plant.log().contains("not answered: the device is silent") && clock.elapsed() < 20000)
        QTest::qWait(20);
    QVERIFY(clock.elapsed() < 20000);
    QTest::qWait(6000);
    QCOMPARE(rollout.state(), QProcess::Running);
    clock.restart();
    ::kill(static_cast<pid_t>(rollout.processId()), SIGINT);
    QVERIFY(rollout.waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rollout.exitCode(), 130);
    const QByteArray output = rollout.readAll();
    // It waited to be read before its change, so it was never touched: not started.
    QVERIFY2(output.contains("C0  127.0.186.41  not started"), output.constData());
    QVERIFY2(output.contains("0 updated, 0 in step, 0 failed, 1 not started"), output.constData());
    QVERIFY2(output.contains("Interrupted (Ctrl-C)"), output.constData());
    QVERIFY(!QFile::exists(plant.fileOf("127.0.186.41")));
}

QTEST_GUILESS_MAIN(TestConverterAway)
#include "tst_converter_away.moc"
