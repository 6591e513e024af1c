#include "batch/Batch.h"
#include "batch/CsvWriter.h"

#include "common/AtomicFile.h"
#include "common/FileFailure.h"
#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "gsd/GsdWriter.h"
#include "image/DeviceImage.h"
#include "localisation/TextIds.h"
#include "pargen/EnteredFields.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenRecord.h"
#include "pargen/StationName.h"
#include "projects/ProjectFolders.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <functional>
#include <iterator>

namespace velmarix {

namespace {

// Why a row cannot be taken: the column and the reason.
struct RowRefusal {
    QString column;
    Status reason;
};

// The line that had `key` first; nothing when none had it, and then `line` has it now.
template <typename Key>
std::optional<int> firstLineWith(QHash<Key, int>& seen, const Key& key, int line) {
    if (const auto first = seen.constFind(key); first != seen.constEnd())
        return *first;
    seen.insert(key, line);
    return std::nullopt;
}

// What the rows before named, so a name or a GSD file given twice is found. (An address given
// twice is the plan's check.)
struct RowsSeen {
    QHash<QString, int> names; // folded, so names differing in case count as one
    QHash<QString, int> gsdFiles;
};

using ColumnValue = std::function<std::optional<QString>(const char* column)>;

QString binFolderOf(const QString& projectDir) {
    return joinPath(projectDir, QStringLiteral("bin"));
}

// Something, or a link to nothing, stands at `path`.
bool taken(const QFileInfo& path) {
    return path.exists() || path.isSymLink();
}

Status notAFolder(const QString& path) {
    return fileFailure("create", path, QStringLiteral("something that is not a folder is there"));
}

// What the entry writes can be written: found out here, before anything is, rather than by a
// write half-way through the batch.
Status checkTargets(const BatchEntry& entry, const QString& dirProjects,
                    const std::optional<QString>& gsdDir) {
    const QString projectDir = joinPath(dirProjects, entry.name);
    if (!entry.exists) {
        if (taken(QFileInfo(projectDir)))
            return notAFolder(projectDir);
    } else {
        if (const Status free = checkReplaceable(parGenPath(joinPath(dirProjects, entry.name)));
            !free.ok())
            return free;
        const QFileInfo bin(binFolderOf(projectDir));
        if (bin.isDir()) {
            if (const Status free = checkReplaceable(bankBinPath(projectDir)); !free.ok())
                return free;
        } else if (taken(bin)) {
            return notAFolder(bin.filePath());
        }
    }
    if (gsdDir)
        return checkReplaceable(gsdFileName(joinPath(*gsdDir, entry.name)));
    return Status::success();
}

const QString NameColumn = QStringLiteral("name");

} // namespace

QHash<QString, qsizetype> batchColumns(const CsvRecord& header, QList<BatchRefusal>& refusals) {
    QHash<QString, qsizetype> column;
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed();
        if (!isBatchColumn(name))
            refusals.append({header.line, name, Status::failure(QStringLiteral("unknown column"))});
        else if (column.contains(name))
            refusals.append(
                {header.line, name, Status::failure(QStringLiteral("the column is named twice"))});
        else
            column.insert(name, i);
    }
    if (!column.contains(NameColumn))
        refusals.append(
            {header.line, NameColumn, Status::failure(QStringLiteral("the column is missing"))});
    return column;
}

QString batchFieldValue(const QString& field, bool quoted, bool keepQuotedBlanks) {
    // A field a spreadsheet-safe writer guarded (scan --csv) reads back as it was.
    return fromSpreadsheetSafe(quoted && keepQuotedBlanks ? field : field.trimmed());
}

namespace {

// The name's rules: one a configuration may have, not given before, and (with a GSD folder)
// a GSD file name of its own.
std::optional<RowRefusal> checkName(BatchEntry& entry, const QString& dirProjects,
                                    const std::optional<QString>& gsdDir, RowsSeen& seen) {
    // An existing configuration is updated; any other name must be one a new one may take.
    entry.exists = projectFolderExists(dirProjects, entry.name);
    if (!entry.exists)
        if (Status checked = checkNewConfigurationName(dirProjects, entry.name); !checked.ok())
            return RowRefusal{NameColumn, std::move(checked)};
    if (const std::optional<int> first =
            firstLineWith(seen.names, entry.name.toCaseFolded(), entry.line))
        return RowRefusal{NameColumn,
                          Status::failure(QStringLiteral("the name of line %1 again").arg(*first))};
    if (gsdDir) {
        // "A" and "A.gsd" would both write A.gsd; a name one short of the limit would outgrow it
        // with the suffix.
        const QString gsd = gsdFileName(entry.name);
        if (!fitsFileNameLimit(gsd))
            return RowRefusal{NameColumn, Status::refusal(text::NameNotValid)};
        if (const std::optional<int> first =
                firstLineWith(seen.gsdFiles, gsd.toCaseFolded(), entry.line))
            return RowRefusal{
                NameColumn,
                Status::failure(
                    QStringLiteral("its GSD file is that of line %1 again").arg(*first))};
    }
    return std::nullopt;
}

// What the row starts from: the configuration's stored values, or the dialog's defaults for a
// new one.
std::optional<RowRefusal> loadStoredFields(BatchEntry& entry, const QString& dirProjects) {
    entry.fields = parGenDefaultFields();
    if (!entry.exists)
        return std::nullopt;
    const QString path = parGenPath(joinPath(dirProjects, entry.name));
    const Result<ParGenReading> stored = readParGenForDialog(path);
    if (!stored.ok())
        return RowRefusal{NameColumn, stored.status()};
    if (stored->valuesIgnored)
        return RowRefusal{NameColumn, Status::failure(valuesIgnoredReason(path))};
    entry.fields = stored->fields;
    return std::nullopt;
}

// Puts the row's values into the entry's fields as the dialog's fields would hold them; a
// column the row does not have keeps what the fields hold.
QList<RowRefusal> applyColumns(const ColumnValue& value, ParGenFields& fields) {
    QList<RowRefusal> refusals;
    for (const EnteredFieldNames& names : EnteredFieldTable) {
        const std::optional<QString> v = value(names.column);
        if (!v)
            continue;
        const QString column = QString::fromLatin1(names.column);
        if (const Status entered = enterValue(fields, names.field, *v, column, EntrySource::File);
            !entered.ok())
            refusals.append({column, entered});
    }
    return refusals;
}

// The dialog's checks.
std::optional<RowRefusal> checkValues(const BatchEntry& entry) {
    if (const Status checked = Controllo_Dati(entry.fields); !checked.ok()) {
        const std::optional<EnteredField> field = fieldRefused(checked);
        return RowRefusal{field ? QString::fromLatin1(namesOf(*field).column) : QString(), checked};
    }
    return std::nullopt;
}

} // namespace

bool isBatchColumn(const QString& name) {
    return std::any_of(std::begin(BatchColumns), std::end(BatchColumns),
                       [&name](const char* known) { return name == QLatin1String(known); });
}

QList<PlanRow> planRowsOf(const QList<BatchEntry>& entries) {
    QList<PlanRow> rows;
    for (const BatchEntry& entry : entries) {
        PlanRow row;
        row.line = entry.line;
        row.name = entry.name;
        row.fields = entry.fields;
        row.segment = entry.segment;
        row.ipCompared = entry.ipGiven;
        row.stationNameCompared = entry.stationNameGiven;
        rows.append(row);
    }
    return rows;
}

BatchPlan planBatch(const QList<CsvRecord>& records, const QString& dirProjects,
                    const std::optional<QString>& gsdDir, const PlanCheckOptions& checks) {
    BatchPlan plan;
    if (records.isEmpty()) {
        plan.refusals.append(
            {1, QString(),
             Status::failure(QStringLiteral("the file has no header line naming the columns"))});
        return plan;
    }
    const qsizetype width = records.front().fields.size();
    const QHash<QString, qsizetype> column = batchColumns(records.front(), plan.refusals);
    if (!plan.refusals.isEmpty()) {
        plan.fileRefused = true;
        return plan;
    }

    RowsSeen seen;
    for (const CsvRecord& record : records.sliced(1)) {
        const auto refuse = [&](const RowRefusal& refusal) {
            plan.refusals.append({record.line, refusal.column, refusal.reason});
        };
        if (record.fields.size() != width) {
            refuse({QString(), Status::failure(QStringLiteral("%1 fields where the header names %2")
                                                   .arg(record.fields.size())
                                                   .arg(width))});
            plan.fileRefused = true;
            continue;
        }
        const ColumnValue value = [&](const char* name) -> std::optional<QString> {
            const auto at = column.constFind(QLatin1String(name));
            if (at == column.constEnd())
                return std::nullopt;
            return batchFieldValue(record.fields[*at], record.isQuoted(*at),
                                   QLatin1String(name) == QLatin1String("station_name"));
        };

        BatchEntry entry;
        entry.line = record.line;
        entry.name = *value("name");
        std::optional<RowRefusal> refused = checkName(entry, dirProjects, gsdDir, seen);
        if (!refused)
            refused = loadStoredFields(entry, dirProjects);
        if (!refused) {
            const QList<RowRefusal> columns = applyColumns(value, entry.fields);
            for (const RowRefusal& refusal : columns)
                refuse(refusal);
            if (!columns.isEmpty())
                continue;
            refused = checkValues(entry);
        }
        if (!refused) {
            if (const Status free = checkTargets(entry, dirProjects, gsdDir); !free.ok())
                refused = RowRefusal{NameColumn, free};
        }
        if (refused) {
            refuse(*refused);
            continue;
        }
        // Compared by the values the row gives (the IP by the numbers the checks read:
        // "10.0.0.7" and "10.0.0.$7" are one); a configuration's stored values are its own.
        entry.ipGiven = value("ip").has_value();
        entry.stationNameGiven = value("station_name").has_value();
        if (const std::optional<QString> segment = value("segment"))
            entry.segment = segmentKey(*segment) ? segment : std::nullopt;
        plan.entries.append(entry);
    }
    if (plan.fileRefused)
        plan.entries.clear();
    else
        plan.problems = checkPlan(planRowsOf(plan.entries), checks);
    return plan;
}

BatchOutcome writeBatch(const QList<BatchEntry>& entries, const QString& dirProjects,
                        const std::optional<QString>& gsdDir, const BatchCommitAround& around) {
    BatchOutcome outcome;
    // Whatever is not committed goes with it, the folders it made included.
    StagedFiles files(dirProjects);
    const auto failAt = [&outcome](int line, Status reason) {
        outcome.written.clear();
        outcome.failure = BatchRefusal{line, QString(), std::move(reason)};
        return outcome;
    };
    for (const BatchEntry& entry : entries) {
        const QString projectDir = joinPath(dirProjects, entry.name);
        if (!entry.exists) {
            if (const Status made = files.makeFolder(projectDir); !made.ok())
                return failAt(entry.line, made);
        }
        if (const QString bin = binFolderOf(projectDir); !QFileInfo(bin).isDir()) {
            if (const Status made = files.makeFolder(bin); !made.ok())
                return failAt(entry.line, made);
        }

        BatchWritten written;
        written.parGen = parGenPath(joinPath(dirProjects, entry.name));
        if (const Status keepable = checkStationNameKeepable(entry.fields.stationName);
            !keepable.ok())
            return failAt(entry.line, keepable);
        const QByteArray parGen = serializeParGen(entry.fields);
        if (const Status staged = files.stage(written.parGen, parGen); !staged.ok())
            return failAt(entry.line, staged);

        // The image and the GSD file from the bytes of that ParGen.xml, exactly as steps 3 and
        // 4 read the file.
        ParGenDocument doc;
        if (const Status parsed = doc.parse(parGen); !parsed.ok())
            return failAt(entry.line, parsed);
        ConfigRecord record;
        Reset_Config(record);
        applyParGen(record, doc);
        written.image = bankBinPath(projectDir);
        if (const Status staged = files.stage(written.image, imageOf(record)); !staged.ok())
            return failAt(entry.line, staged);
        if (gsdDir) {
            const GsdLengths lengths = gsdLengthsFrom(doc);
            const QString path = gsdFileName(joinPath(*gsdDir, entry.name));
            if (const Status staged =
                    stageGsdFile(files, path, lengths.inputLength, lengths.outputLength);
                !staged.ok())
                return failAt(entry.line, staged);
            written.gsd = path;
            written.gsdText = buildGsdText(lengths.inputLength, lengths.outputLength);
            written.gsdLengths = lengths;
        }
        outcome.written.append(written);
    }
    const auto commit = [&files] { return files.commit(); };
    if (const Status committed = around ? around(outcome.written, commit) : commit();
        !committed.ok())
        return failAt(0, committed);
    return outcome;
}

} // namespace velmarix
