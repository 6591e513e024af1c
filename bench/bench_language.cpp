/*
 * Times applying a full language file to the string table, once from UTF-8 bytes and once from
 * UTF-16, and loading the built-in texts alone. The file is composed and encoded before the timed
 * loop.
 */
#include "localisation/LangExport.h"
#include "localisation/LangFile.h"

#include <benchmark/benchmark.h>

using namespace velmarix;

namespace {

// A full language file: one line for each of the 950 texts.
QString fullLanguageText() {
    QString text;
    // A single arg call fills both %1 places, so n = 7 gives STR7 and "Nummer 7".
    for (int n = 0; n < Num_Lang_Strings; ++n)
        text += QStringLiteral("STR%1 = \u00B6 Übersetzter Text Nummer %1 \u00B6 /#/ remark\r\n")
                    .arg(n);
    return text;
}

QByteArray utf16le(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    // The size counts 16-bit units, hence the doubling. The units are copied in the machine's byte
    // order, which must be little-endian to match the FF FE mark.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

void applyFile(benchmark::State& state, const QByteArray& bytes) {
    LangStrings table;
    for (auto _ : state) {
        // Every round starts again from the built-in texts, so their loading is part of the
        // measured time.
        table.Load_Default_Lang();
        applyLangFileText(table, decodeLangFileText(bytes));
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_LanguageFileUtf8(benchmark::State& state) {
    applyFile(state, QByteArray("\xEF\xBB\xBF") + fullLanguageText().toUtf8());
}

void BM_LanguageFileUtf16(benchmark::State& state) {
    applyFile(state, utf16le(fullLanguageText()));
}

void BM_LoadDefaultLang(benchmark::State& state) {
    LangStrings table;
    for (auto _ : state) {
        table.Load_Default_Lang();
        benchmark::DoNotOptimize(table);
    }
}

} // namespace

BENCHMARK(BM_LanguageFileUtf8);
BENCHMARK(BM_LanguageFileUtf16);
BENCHMARK(BM_LoadDefaultLang);
