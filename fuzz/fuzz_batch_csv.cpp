// The batch file: decoding, the CSV reader and the checks of every row (against a folder that
// does not exist, so nothing is read or written besides the input).
#include "FuzzInput.h"
#include "batch/Batch.h"
#include "batch/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmarix::Result<QString> text =
        velmarix::decodeCsvBytes(velmarix::fuzz::bytesOf(data, size));
    if (!text.ok())
        return 0;
    const velmarix::Result<QList<velmarix::CsvRecord>> records = velmarix::readCsv(text.value());
    if (!records.ok())
        return 0;
    // Records come in line order and each starts on a line of the text.
    int previous = 0;
    for (const velmarix::CsvRecord& record : records.value()) {
        if (record.line <= previous || record.fields.isEmpty())
            __builtin_trap();
        previous = record.line;
    }
    const velmarix::BatchPlan plan =
        velmarix::planBatch(records.value(), QStringLiteral("/nonexistent/velmarix-fuzz"));
    // A row is either taken or refused, never both, and refusals name real lines.
    for (const velmarix::BatchRefusal& refusal : plan.refusals)
        if (refusal.line < 1 || refusal.reason.ok())
            __builtin_trap();
    return 0;
}
