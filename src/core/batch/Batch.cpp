#include "batch/Batch.h"

#include "common/AtomicFile.h"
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
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <iterator>

namespace velmarix {

namespace {

bool isKnownColumn(const QString& name) {
    return std::any_of(std::begin(BatchColumns), std::end(BatchColumns),
                       [&name](const char* known) { return name == QLatin1String(known); });
}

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

} // namespace

BatchPlan planBatch(const QList<CsvRecord>& records, const QString& dirProjects, bool withGsd) {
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
        if (!isKnownColumn(name))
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
        if (withGsd) {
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
        plan.entries.append(entry);
    }
    return plan;
}

Result<BatchWritten> writeBatchEntry(const BatchEntry& entry, const QString& dirProjects,
                                     const std::optional<QString>& gsdDir) {
    if (!entry.exists) {
        if (const Status created = createProjectFolder(dirProjects, entry.name); !created.ok())
            return created;
    }
    const QString projectDir = joinPath(dirProjects, entry.name);
    BatchWritten written;
    written.parGen = parGenPathOf(dirProjects, entry.name);
    const QByteArray parGen = serializeParGen(entry.fields);
    if (const Status saved = writeFileAtomically(written.parGen, parGen, ManyFiles{}); !saved.ok())
        return saved;

    // The image and the GSD file from the file just written, exactly as steps 3 and 4 read it.
    ParGenDocument doc;
    if (const Status parsed = doc.parse(parGen); !parsed.ok())
        return parsed;
    ConfigRecord record;
    Reset_Config(record);
    applyParGen(record, doc);
    written.image = bankBinPath(projectDir);
    if (const Status saved = writeFileAtomically(written.image, imageOf(record), ManyFiles{});
        !saved.ok())
        return saved;
    if (gsdDir) {
        const GsdLengths lengths = gsdLengthsFrom(doc);
        const QString path = gsdFileName(joinPath(*gsdDir, entry.name));
        if (const Status saved =
                writeGsdFileOfMany(path, lengths.inputLength, lengths.outputLength);
            !saved.ok())
            return saved;
        written.gsd = path;
    }
    return written;
}

} // namespace velmarix
