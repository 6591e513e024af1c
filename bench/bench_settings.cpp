/*
 * Times settings parsed from memory, read from a folder and saved to one, all with the same sample
 * values so the figures can be compared.
 */
#include "appsettings/SettingsFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmarix;

namespace {

const AppSettings kSettings{QStringLiteral("Plant 7"), QStringLiteral("10.0.0.7"),
                            QStringLiteral("Deutsch"), true, true};

void BM_SettingsParse(benchmark::State& state) {
    // Serialised once, outside the loop, so that only parsing is timed.
    const QByteArray bytes = serializeAppSettings(kSettings);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAppSettings(bytes));
}

void BM_SettingsReadFile(benchmark::State& state) {
    QTemporaryDir dir;
    (void)Save_Setting(dir.path(), kSettings);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAppSettings(dir.path()));
}

void BM_SettingsWriteFile(benchmark::State& state) {
    QTemporaryDir dir;
    // From the second round on, the folder already holds what the earlier rounds saved.
    for (auto _ : state)
        benchmark::DoNotOptimize(Save_Setting(dir.path(), kSettings));
}

} // namespace

BENCHMARK(BM_SettingsParse);
BENCHMARK(BM_SettingsReadFile);
BENCHMARK(BM_SettingsWriteFile);
