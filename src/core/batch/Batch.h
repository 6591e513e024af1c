#pragma once

#include "batch/CsvReader.h"
#include "common/Status.h"
#include "pargen/ParGenFile.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmarix {

// The columns a batch file may name; `name` must be there, the others keep what the
// configuration holds when missing.
inline constexpr const char* BatchColumns[] = {"name",         "ip", "mask",     "gateway",
                                               "station_name", "id", "bytes_in", "bytes_out"};

// Why a row (or the header, line 1) cannot be taken: its line, the column, and the refusal in
// the configurator's words (a text number where the dialog has one).
struct BatchRefusal {
    int line = 0;
    QString column;
    Status reason;
};

// One converter of the file: the configuration it writes and the settings it gets.
struct BatchEntry {
    int line = 0;
    QString name;
    ParGenFields fields;
    bool exists = false; // the configuration is there already; its other values stay
};

struct BatchPlan {
    QList<BatchEntry> entries;
    QList<BatchRefusal> refusals; // nothing may be written while there are any
};

// Checks every row against the configurations in `dirProjects` with the Set Communication
// dialog's checks; writes nothing. With `withGsd`, the rows' GSD file names are checked too
// (one folder takes them all).
BatchPlan planBatch(const QList<CsvRecord>& records, const QString& dirProjects,
                    bool withGsd = false);

// What one entry wrote.
struct BatchWritten {
    QString parGen;
    QString image;
    std::optional<QString> gsd;
};

// Writes one checked entry: the configuration folder when new, ParGen.xml, bin/bank.bin and,
// with `gsdDir`, <gsdDir>/<name>.gsd. Each file replaces its old one whole; they reach the disk
// at syncFileSystem, which the caller runs once after the last entry.
Result<BatchWritten> writeBatchEntry(const BatchEntry& entry, const QString& dirProjects,
                                     const std::optional<QString>& gsdDir);

} // namespace velmarix
