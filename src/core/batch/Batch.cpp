#include "batch/Batch.h"

#include "common/AtomicFile.h"
#include "common/FileFailure.h"
#include "common/Paths.h"
#include "gsd/GsdWriter.h"
#include "image/DeviceImage.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenRecord.h"
#include "pargen/StationName.h"
#include "projects/ProjectFolders.h"
#include "update/PingAddress.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <iterator>

namespace velmarix {

namespace {

Status addressNeeded(const QString& column) {
    return Status::failure(QStringLiteral("%1 needs an address A.B.C.D").arg(column));
}

// The column a refusal of the dialog's checks is about.
QString columnOf(const Status& refusal) {
    const int n = refusal.textNumber().value_or(-1);
    if (n >= text::ErrorIp1 && n < text::ErrorIp1 + 4)
        return QStringLiteral("ip");
    if (n >= text::ErrorMask1 && n < text::ErrorMask1 + 4)
        return QStringLiteral("mask");
    if (n >= text::ErrorGateway1 && n < text::ErrorGateway1 + 4)
        return QStringLiteral("gateway");
    if (n == text::ErrorSlaveId)
        return QStringLiteral("id");
    if (n == text::ErrorBytesIn)
        return QStringLiteral("bytes_in");
    if (n == text::ErrorBytesOut)
        return QStringLiteral("bytes_out");
    return QStringLiteral("station_name");
}

// The line that had `key` first; nothing when none had it, and then `line` has it now.
template <typename Key>
std::optional<int> firstLineWith(QHash<Key, int>& seen, const Key& key, int line) {
    if (const auto first = seen.constFind(key); first != seen.constEnd())
        return *first;
    seen.insert(key, line);
    return std::nullopt;
}

using ColumnValue = std::function<std::optional<QString>(const char* column)>;
using Refuse = std::function<void(const QString& column, Status reason)>;

// Puts the row's values into `f` as the dialog's fields would hold them; a column the row
// does not have keeps what `f` holds.
void applyColumns(const ColumnValue& value, ParGenFields& f, const Refuse& refuse) {
    for (const auto& [name, octets] : {std::pair{"ip", &f.ip}, std::pair{"mask", &f.mask}}) {
        if (const std::optional<QString> v = value(name); v && !splitOctets(*v, *octets))
            refuse(QString::fromLatin1(name), addressNeeded(QString::fromLatin1(name)));
    }
    if (const std::optional<QString> v = value("gateway")) {
        f.gatewayEnabled = !v->isEmpty();
        if (f.gatewayEnabled && !splitOctets(*v, f.gateway))
            refuse(QStringLiteral("gateway"), addressNeeded(QStringLiteral("gateway")));
    }
    if (const std::optional<QString> v = value("station_name")) {
        const Result<QString> station = enteredStationName(*v);
        if (station.ok())
            f.stationName = station.value();
        else
            refuse(QStringLiteral("station_name"), station.status());
    }
    const std::pair<const char*, QString*> texts[] = {
        {"id", &f.slaveId}, {"bytes_in", &f.bytesIn}, {"bytes_out", &f.bytesOut}};
    for (const auto& [name, field] : texts)
        if (const std::optional<QString> v = value(name))
            *field = *v;
}

QString parGenPathOf(const QString& dirProjects, const QString& name) {
    return joinPath(joinPath(dirProjects, name), QStringLiteral("ParGen.xml"));
}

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
        if (const Status free = checkReplaceable(parGenPathOf(dirProjects, entry.name)); !free.ok())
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

} // namespace

bool isBatchColumn(const QString& name) {
    return std::any_of(std::begin(BatchColumns), std::end(BatchColumns),
                       [&name](const char* known) { return name == QLatin1String(known); });
}

BatchPlan planBatch(const QList<CsvRecord>& records, const QString& dirProjects,
                    const std::optional<QString>& gsdDir) {
    BatchPlan plan;
    if (records.isEmpty()) {
        plan.refusals.append(
            {1, QString(),
             Status::failure(QStringLiteral("the file has no header line naming the columns"))});
        return plan;
    }
    const QStringList header = records.front().fields;
    QHash<QString, qsizetype> column;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header[i].trimmed();
        if (!isBatchColumn(name))
            plan.refusals.append(
                {records.front().line, name, Status::failure(QStringLiteral("unknown column"))});
        else if (column.contains(name))
            plan.refusals.append({records.front().line, name,
                                  Status::failure(QStringLiteral("the column is named twice"))});
        else
            column.insert(name, i);
    }
    if (!column.contains(QStringLiteral("name")))
        plan.refusals.append({records.front().line, QStringLiteral("name"),
                              Status::failure(QStringLiteral("the column is missing"))});
    if (!plan.refusals.isEmpty())
        return plan;

    QHash<QString, int> lineOfName; // folded, so names differing in case count as one
    QHash<std::uint32_t, int> lineOfAddress;
    QHash<QString, int> lineOfGsd;
    for (const CsvRecord& record : records.sliced(1)) {
        const qsizetype before = plan.refusals.size();
        const auto refuse = [&](const QString& col, Status reason) {
            plan.refusals.append({record.line, col, std::move(reason)});
        };
        if (record.fields.size() != header.size()) {
            refuse(QString(), Status::failure(QStringLiteral("%1 fields where the header names %2")
                                                  .arg(record.fields.size())
                                                  .arg(header.size())));
            continue;
        }
        const auto value = [&](const char* name) -> std::optional<QString> {
            const auto at = column.constFind(QLatin1String(name));
            if (at == column.constEnd())
                return std::nullopt;
            return record.fields[*at].trimmed();
        };

        BatchEntry entry;
        entry.line = record.line;
        entry.name = *value("name");
        const QString nameColumn = QStringLiteral("name");
        if (entry.name.isEmpty()) {
            refuse(nameColumn, Status::refusal(text::NameEmpty));
            continue;
        }
        entry.exists =
            isProjectFolderName(entry.name) && projectFolderExists(dirProjects, entry.name);
        if (!entry.exists && !isValidNewProjectName(entry.name)) {
            refuse(nameColumn, Status::refusal(text::NameNotValid));
            continue;
        }
        if (const std::optional<int> first =
                firstLineWith(lineOfName, entry.name.toCaseFolded(), record.line)) {
            refuse(nameColumn,
                   Status::failure(QStringLiteral("the name of line %1 again").arg(*first)));
            continue;
        }
        if (gsdDir) {
            // "A" and "A.gsd" would both write A.gsd; a name one short of the limit would
            // outgrow it with the suffix.
            const QString gsd = gsdFileName(entry.name);
            if (QFile::encodeName(gsd).size() > 255) {
                refuse(nameColumn, Status::refusal(text::NameNotValid));
                continue;
            }
            if (const std::optional<int> first =
                    firstLineWith(lineOfGsd, gsd.toCaseFolded(), record.line)) {
                refuse(nameColumn, Status::failure(QStringLiteral("its GSD file is that of line "
                                                                  "%1 again")
                                                       .arg(*first)));
                continue;
            }
        }

        entry.fields = parGenDefaultFields();
        if (entry.exists) {
            const QString path = parGenPathOf(dirProjects, entry.name);
            const Result<ParGenReading> stored = readParGenForDialog(path);
            if (!stored.ok()) {
                refuse(nameColumn, stored.status());
                continue;
            }
            if (stored->valuesIgnored) {
                refuse(nameColumn, Status::failure(valuesIgnoredReason(path)));
                continue;
            }
            entry.fields = stored->fields;
        }

        applyColumns(value, entry.fields, refuse);
        if (plan.refusals.size() != before)
            continue;
        const ParGenFields& f = entry.fields;
        if (const Status checked = Controllo_Dati(f); !checked.ok()) {
            refuse(columnOf(checked), checked);
            continue;
        }
        if (value("ip")) {
            const QString ip = QStringList(f.ip.begin(), f.ip.end()).join(u'.');
            const std::optional<std::uint32_t> address = dottedDecimalAddress(ip);
            if (const std::optional<int> first =
                    address ? firstLineWith(lineOfAddress, *address, record.line) : std::nullopt) {
                refuse(QStringLiteral("ip"),
                       Status::failure(QStringLiteral("the address of line %1 again").arg(*first)));
                continue;
            }
        }
        if (const Status free = checkTargets(entry, dirProjects, gsdDir); !free.ok()) {
            refuse(nameColumn, free);
            continue;
        }
        plan.entries.append(entry);
    }
    return plan;
}

BatchOutcome writeBatch(const QList<BatchEntry>& entries, const QString& dirProjects,
                        const std::optional<QString>& gsdDir) {
    BatchOutcome outcome;
    // Whatever is not committed goes with it, the folders it made included.
    StagedFiles files;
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
        written.parGen = parGenPathOf(dirProjects, entry.name);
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
        }
        outcome.written.append(written);
    }
    if (const Status committed = files.commit(); !committed.ok())
        return failAt(0, committed);
    return outcome;
}

} // namespace velmarix
