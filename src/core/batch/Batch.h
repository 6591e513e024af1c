#pragma once

#include "batch/CsvReader.h"
#include "common/Status.h"
#include "pargen/ParGenFile.h"
#include "plant/PlanChecks.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velmarix {

// The columns a batch file may name; `name` must be there, the others keep what the
// configuration holds when missing. `address` (where the converter answers now, as scan
// writes it) is for audit and rollout; a batch passes it over. `segment` (the PROFIBUS segment
// a converter is a station of) only takes part in the plan's checks.
inline constexpr const char* BatchColumns[] = {"name",         "ip",     "mask",     "gateway",
                                               "station_name", "id",     "bytes_in", "bytes_out",
                                               "address",      "segment"};

bool isBatchColumn(const QString& name);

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
    // What the plan's checks compare: the values the row gives, and its segment.
    bool ipGiven = false;
    bool stationNameGiven = false;
    std::optional<QString> segment;
};

// The header's columns by name (trimmed), with the refusals of a header that names an unknown
// column, one twice, or no name column. Plant files (audit, rollout) are read by the same rule.
QHash<QString, qsizetype> batchColumns(const CsvRecord& header, QList<BatchRefusal>& refusals);
// A field's value as batch takes it: trimmed, and a spreadsheet guard's apostrophe taken off.
// A quoted field with `keepQuotedBlanks` keeps the blanks at its ends: a station name is bytes of
// the converter's image, and a writer quotes such a name so that it comes back whole.
QString batchFieldValue(const QString& field, bool quoted = false, bool keepQuotedBlanks = false);

struct BatchPlan {
    QList<BatchEntry> entries;    // the rows kept, to be written all or none
    QList<BatchRefusal> refusals; // the rows (or the header) that cannot be kept, and why
    // The file as a whole cannot be taken: its header names no name column, an unknown column or
    // one twice, or a row has not the header's number of fields (a stray comma or quote shifts
    // every column after it). Then nothing is kept.
    bool fileRefused = false;
    // The problems of the rows kept as one plan (an IP or a station name given twice, …): while
    // any stands, nothing may be written.
    QList<PlanProblem> problems;
};

// Checks every row against the configurations in `dirProjects` with the Set Communication
// dialog's checks, and every file and folder the row would write: what stands there must be of
// that kind (a regular file, a folder) or nothing. Writes nothing. With `gsdDir`, the rows' GSD
// files in it are checked too (one folder takes them all). A row refused for its values (or for
// a name or GSD file an earlier row has) is left out; the others are kept, and then checked
// as one plan by `checks` (checkPlan: an IP a row gives twice, a station name it gives twice in
// one subnet, …).
BatchPlan planBatch(const QList<CsvRecord>& records, const QString& dirProjects,
                    const std::optional<QString>& gsdDir = std::nullopt,
                    const PlanCheckOptions& checks = {});
// The plan rows of the entries kept: each compared by the values its row gives.
QList<PlanRow> planRowsOf(const QList<BatchEntry>& entries);

// What one entry wrote.
struct BatchWritten {
    QString parGen;
    QString image;
    std::optional<QString> gsd;
    QByteArray gsdText;    // with gsd: the file's text
    GsdLengths gsdLengths; // and its lengths, the master's view
};

// What a batch wrote, or why it wrote nothing: the line whose files could not be written (0
// when the disk refused them only at the end).
struct BatchOutcome {
    QList<BatchWritten> written;
    std::optional<BatchRefusal> failure;
};

// Writes every checked entry as one: for each, the configuration folder when new (and its bin
// folder when missing), ParGen.xml, bin/bank.bin and, with `gsdDir`, <gsdDir>/<name>.gsd. Every
// file is written beside its target first (a new configuration under a hidden name) and all are
// moved into place only once all are on disk (StagedFiles, with its record in `dirProjects`); on
// a failure every configuration stays exactly as it was, and after a kill the next program
// finishes or undoes the whole.
// With `around`, the commit goes through it once every file is staged: it is given what will be
// written and the commit, and commits only once it has recorded them (the history's "record,
// then write"); its refusal leaves every configuration as it was.
using BatchCommitAround = std::function<Status(const QList<BatchWritten>& written,
                                               const std::function<Status()>& commit)>;
BatchOutcome writeBatch(const QList<BatchEntry>& entries, const QString& dirProjects,
                        const std::optional<QString>& gsdDir, const BatchCommitAround& around = {});

} // namespace velmarix
