/*
 * Times three steps: building a device image from a ParGen.xml, composing a GSD text in memory and
 * writing a GSD file. Inputs are prepared before each timed loop, and results go to DoNotOptimize
 * so the compiler cannot drop the work.
 */
#include "gsd/GsdWriter.h"
#include "pargen/ParGenFile.h"
#include "steps/DeviceImageUnit.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmarix;

namespace {

void BM_MakeBin(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/ParGen.xml";
    (void)writeParGen(path, parGenDefaultFields());
    // One image object serves all the rounds, so its construction is not timed.
    DeviceImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Make_Bin(path));
}

void BM_BuildGsdText244(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(buildGsdText(244, 244));
}

void BM_WriteGsdFile244(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/c.gsd";
    for (auto _ : state)
        benchmark::DoNotOptimize(Write_GSD_File(path, 244, 244));
}

} // namespace

BENCHMARK(BM_MakeBin);
BENCHMARK(BM_BuildGsdText244);
BENCHMARK(BM_WriteGsdFile244);
