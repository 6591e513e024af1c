// The history's costs, for bench/history.sh:
//   bench_history fill HISTORY N          a journal of N entries (N/2 changes), as rollouts write
//   bench_history rollout NET COUNT RUNS  COUNT converters on 127.0.NET.1… (a simulator's), 16 at
//                                         a time, with and without the journal, RUNS times each;
//                                         prints the two medians in microseconds
//   bench_history read x                  reads 200 converters' images on 127.0.60.1…, 16 at a
//                                         time, as a change's read before does; microseconds

#include "common/Ipv4Text.h"
#include "fleet/ConverterProbe.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/Journal.h"
#include "fleet/ParallelRun.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"
#include "localisation/LangStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace velmarix;

namespace {

// Fields not set here keep what Reset_Config gives them. The id is narrowed to one byte, so
// callers keep it small: fill passes 1 to 100, rolloutOnce 1 to 120.
QByteArray imageFor(int id, std::array<std::uint8_t, 4> ip) {
    ConfigRecord record;
    Reset_Config(record);
    record.Slave_ID = static_cast<std::uint8_t>(id);
    record.IP_Address = ip;
    record.Subnet_Mask = {255, 255, 255, 0};
    record.Gateway.fill(0xFF);
    return imageOf(record);
}

// Each pass appends a start and its matching end, so an odd N is rounded down: 7 gives 3 changes,
// or 6 entries. The first failed append ends the run with status 1.
int fill(const QString& historyDir, int count) {
    Result<std::shared_ptr<fleet::Journal>> journal =
        fleet::Journal::open(historyDir, fleet::thisProgram("bench_history"));
    if (!journal.ok())
        return std::fprintf(stderr, "%s\n", qPrintable(journal.error())), 1;
    const QString run = fleet::Journal::newRunId();
    for (int i = 0; i < count / 2; ++i) {
        fleet::ChangeStart start;
        start.rollout = run;
        start.address = dottedText(0x7F000000u | std::uint32_t(i % 60000));
        start.configuration = QStringLiteral("R%1").arg(i % 60000);
        start.before.kind = fleet::ConverterBefore::Kind::Read;
        // The ids before and after differ in every change, also at the wrap: i = 99 goes from 100
        // to 1.
        start.before.image = imageFor(1 + i % 100, {127, 0, 0, 1});
        start.image = imageFor(1 + (i + 1) % 100, {127, 0, 0, 1});
        const Result<qint64> id = journal.value()->recordChangeStart(start);
        fleet::ChangeEnd end;
        // The id returned for the start ties the end to it. The 0 is never written, because the
        // check below stops before recordChangeEnd when the start failed.
        end.change = id.ok() ? id.value() : 0;
        end.rollout = run;
        end.address = start.address;
        end.configuration = start.configuration;
        end.state = PlantState::Updated;
        end.imageSent = end.imageReadBack = sha256Hex(*start.image);
        if (!id.ok() || !journal.value()->recordChangeEnd(end).ok())
            return std::fprintf(stderr, "an append failed\n"), 1;
    }
    return 0;
}

// Returns the microseconds of one rollout, or -1 when the journal could not be attached or a
// converter did not end as Updated. Folders, images and the journal are prepared before the clock
// starts, so only the updates are timed.
qint64 rolloutOnce(int net, int count, bool recorded, const QString& dataDir,
                   const LangStrings& texts) {
    QTemporaryDir projects;
    std::vector<QString> dirs;
    std::vector<QByteArray> images;
    for (int i = 1; i <= count; ++i) {
        dirs.push_back(projects.filePath(QStringLiteral("R%1").arg(i)));
        QDir().mkpath(dirs.back() + "/bin");
        // The address in the image has to match the one dialled below, where the index starts at
        // 0: R1 holds 127.0.NET.1 and is updated there. This holds for a COUNT up to 255, the most
        // one byte can carry.
        images.push_back(imageFor(1 + i % 120, {127, 0, std::uint8_t(net), std::uint8_t(i)}));
    }
    fleet::RolloutSettings settings;
    // Both kinds of run share these settings, which leaves the journal as the only difference
    // between them.
    settings.options.firmware = settings.options.readFirmware = false;
    settings.texts = &texts;
    if (recorded && !fleet::attachJournal(settings, dataDir, "bench_history").ok())
        return -1;
    QElapsedTimer clock;
    clock.start();
    // The parallel calls all add to this counter, hence the atomic.
    std::atomic<int> failed = 0;
    fleet::runInParallel(
        std::size_t(count), 16, std::chrono::microseconds(0), {}, [&](std::size_t i) {
            const std::uint32_t address =
                (127u << 24) | (std::uint32_t(net) << 8) | std::uint32_t(i + 1);
            failed += fleet::updateConverter(dirs[i], images[i], address, settings, {}).state !=
                      PlantState::Updated;
        });
    const qint64 us = clock.nsecsElapsed() / 1000;
    return failed ? -1 : us;
}

// Runs without and with the journal alternate, so a slow drift in the machine's load touches both
// series. The recorded runs share one data folder, while the project folders are new each time.
// RUNS must be at least 1, as the medians index the sorted times.
int rollout(int net, int count, int runs) {
    LangStrings texts;
    texts.Load_Default_Lang();
    QTemporaryDir data(QDir::currentPath() + "/bench-data-XXXXXX"); // on this disk, not tmpfs
    std::vector<qint64> with, without;
    for (int r = 0; r < runs; ++r) {
        without.push_back(rolloutOnce(net, count, false, data.path(), texts));
        with.push_back(rolloutOnce(net, count, true, data.path(), texts));
    }
    // This must come before the medians: a -1 would sort to the front as the fastest time.
    if (std::count(with.begin(), with.end(), -1) || std::count(without.begin(), without.end(), -1))
        return std::fprintf(stderr, "a rollout failed\n"), 1;
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    // The time with the journal is printed first. For an even number of runs this takes the upper
    // middle value: of 4 sorted times, the third.
    std::printf("%lld %lld\n", static_cast<long long>(with[with.size() / 2]),
                static_cast<long long>(without[without.size() / 2]));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList a = application.arguments();
    // The argument after "read" only has to be present; its value is not used.
    if (a.size() == 3 && a[1] == "read") {
        QElapsedTimer clock;
        clock.start();
        fleet::runInParallel(200, 16, std::chrono::microseconds(0), {}, [&](std::size_t i) {
            fleet::readConverter((127u << 24) | (60u << 8) | std::uint32_t(i + 1), {});
        });
        std::printf("read %lld\n", clock.nsecsElapsed() / 1000);
        return 0;
    }
    if (a.size() == 4 && a[1] == "fill")
        return fill(a[2], a[3].toInt());
    if (a.size() == 5 && a[1] == "rollout")
        return rollout(a[2].toInt(), a[3].toInt(), a[4].toInt());
    std::fprintf(stderr, "usage: bench_history fill HISTORY N | rollout NET COUNT RUNS | read x\n");
    return 2;
}
