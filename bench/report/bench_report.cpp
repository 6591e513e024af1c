// The commissioning report of a plant of 1 000 converters from the history's last known state
// (report --offline): gathering, comparing with the workstation's configurations, and writing
// the PDF (and the HTML) with its manifest. Goal: the PDF in under 5 s.

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"
#include "localisation/LangStrings.h"
#include "pargen/ParGenFile.h"
#include "plant/WorkstationConfigurations.h"
#include "projects/ProjectFolders.h"
#include "report/ReportColours.h"
#include "report/ReportFiles.h"
#include "report/ReportGathering.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmarix;
using namespace velmarix::report;

namespace {

// Sets both the size of the plant built below and the number of converters each report must
// contain.
constexpr int kConverters = 1000;

std::uint32_t addressOf(int i) {
    return (10u << 24) | (40u << 16) | static_cast<std::uint32_t>(i + 1); // 10.40.0.1 on
}

// Address, mask and station name must stay the same as the fields Plant writes to the converter's
// project folder. Otherwise the comparison would find differences besides the intended one in the
// id.
QByteArray imageAt(int i, int id) {
    ConfigRecord record;
    Reset_Config(record);
    record.Slave_ID = static_cast<std::uint8_t>(id);
    const std::uint32_t a = addressOf(i);
    record.IP_Address = {static_cast<std::uint8_t>(a >> 24), static_cast<std::uint8_t>(a >> 16),
                         static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
    record.Subnet_Mask = {255, 255, 0, 0};
    const QByteArray name = "kt-" + QByteArray::number(i);
    // std::copy does not check the room in Station_Name; the longest name here, "kt-999", has 6
    // characters.
    std::copy(name.begin(), name.end(), record.Station_Name.begin());
    return imageOf(record);
}

// A workstation with a configuration for each converter, and a history of three changes each.
struct Plant {
    // Builds both sides of the comparison: the configurations go to disk as project folders, while
    // the history is filled in memory only.
    Plant() {
        projects = folder.filePath(QStringLiteral("PROJECTS"));
        QDir().mkpath(projects);
        for (int i = 0; i < kConverters; ++i) {
            const QString dir = projects + QStringLiteral("/kt%1").arg(i);
            QDir().mkpath(dir);
            ParGenFields fields = parGenDefaultFields();
            const std::uint32_t a = addressOf(i);
            fields.ip = {QString::number(a >> 24), QString::number((a >> 16) & 255),
                         QString::number((a >> 8) & 255), QString::number(a & 255)};
            fields.mask = {"255", "255", "0", "0"};
            fields.stationName = QStringLiteral("kt-%1").arg(i);
            fields.slaveId = QString::number(i % 125 + 1);
            (void)writeParGen(parGenPath(dir), fields);
            for (int c = 0; c < 3; ++c) {
                RecordedChange change;
                change.address = a;
                change.configuration = QStringLiteral("kt%1").arg(i);
                // The changes of one converter are added oldest first: c = 0, 1 and 2 lie three,
                // two and one days back.
                change.change.when = QDateTime::currentDateTimeUtc().addDays(c - 3);
                change.change.user = QStringLiteral("fitter");
                change.change.host = QStringLiteral("ws-7");
                change.change.program = QStringLiteral("velmarix-cli 1.000");
                change.change.action = QStringLiteral("update");
                change.change.outcome = QStringLiteral("updated");
                // The last change of every ninth converter leaves id 99 where its configuration
                // has i % 125 + 1, so the report has differences to show. For i = 9 that is 99
                // against 10. No multiple of 9 below 1000 has 99 as its own id, so exactly 112
                // converters differ.
                change.imageAfter = imageAt(i, c == 2 && i % 9 == 0 ? 99 : i % 125 + 1);
                // Taken from the image set just above, so the two lines must keep this order.
                change.change.imageSha256 = sha256Text(change.imageAfter);
                history.changes << change;
            }
        }
        history.lastEntrySha256 = QString(64, u'e');
        texts.Load_Default_Lang();
    }
    // Declared first, so it exists before the constructor's body uses it. It also receives the
    // report files, and everything in it is deleted with the Plant.
    QTemporaryDir folder;
    QString projects;
    RecordedHistory history;
    LangStrings texts;
};

void report(benchmark::State& state, bool html) {
    // Built once, at the first call, and shared by both benchmarks. It is made before the loop
    // starts the timer, so its cost stays out of the results.
    static Plant plant;
    for (auto _ : state) {
        // Starts empty in each iteration, so every one repeats the whole path from gathering to
        // writing; the output files are overwritten under the same names.
        ReportData data;
        data.made = QDateTime::currentDateTimeUtc();
        data.offline = true;
        addFound(data, {}, lastKnownState(plant.history, {}),
                 workstationConfigurations(plant.projects));
        addHistory(data, plant.history);
        ReportOutputs outputs;
        outputs.pdf = plant.folder.filePath(QStringLiteral("plant.pdf"));
        if (html)
            outputs.html = plant.folder.filePath(QStringLiteral("plant.html"));
        const Result<WrittenReport> written =
            writeReport(data, plant.texts, ReportLook{reportStateColour}, outputs, plant.projects);
        // Without the count, a report lacking converters would pass as a good, fast time. The
        // error text is read only when writing failed.
        if (!written.ok() || data.converters.size() != kConverters)
            state.SkipWithError(
                qPrintable(written.ok() ? QStringLiteral("converters missing") : written.error()));
    }
}

void BM_ReportOfflinePdf1000(benchmark::State& state) {
    report(state, false);
}
void BM_ReportOfflineHtmlAndPdf1000(benchmark::State& state) {
    report(state, true);
}

} // namespace

// Three iterations are fixed instead of letting the library choose a number. The goal of 5 s reads
// as 5000 ms here.
BENCHMARK(BM_ReportOfflinePdf1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportOfflineHtmlAndPdf1000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Must be set before the QGuiApplication is constructed, because that is when Qt picks its
    // platform; with "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
