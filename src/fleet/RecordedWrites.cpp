/*
 * Builds the journal entries for configuration and GSD writes and holds the rule that they are
 * recorded before the write runs. The builders compare old and new settings and turn the master's
 * lengths into the converter's; recordThenWrite takes the finished entries with a callback that
 * does the writing. lastGsdLookup goes the other way and reads earlier GSD entries back for the
 * plan checks. Entries must be built before the write, since the old settings come from the file
 * about to be replaced.
 */
#include "fleet/RecordedWrites.h"

#include "common/Paths.h"
#include "fleet/JournalReader.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "pargen/EnteredFields.h"
#include "projects/ProjectFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>

namespace velmarix::fleet {

namespace {

// The octets are joined as they were entered, unchecked: 10, 0, an empty one and 5 give "10.0..5".
QJsonValue addressValue(const OctetTexts& octets) {
    QStringList parts;
    for (const QString& octet : octets)
        parts << octet;
    return parts.join(QLatin1Char('.'));
}

// "12" becomes the number 12, while "12a" or an empty field stays text, so the history shows what
// was entered even when it is no number.
QJsonValue numberOrText(const QString& text) {
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber ? QJsonValue(number) : QJsonValue(text);
}

QJsonValue settingValue(const ParGenFields& fields, EnteredField field) {
    switch (field) {
    case EnteredField::Ip:
        return addressValue(fields.ip);
    case EnteredField::Mask:
        return addressValue(fields.mask);
    case EnteredField::Gateway:
        // The gateway's octets may still be filled in while it is switched off; null keeps them
        // out of the history, and switching it off shows as a change from the address to null.
        return fields.gatewayEnabled ? addressValue(fields.gateway) : QJsonValue(QJsonValue::Null);
    case EnteredField::StationName:
        return fields.stationName;
    case EnteredField::SlaveId:
        return numberOrText(fields.slaveId);
    case EnteredField::BytesIn:
        return numberOrText(fields.bytesIn);
    case EnteredField::BytesOut:
        return numberOrText(fields.bytesOut);
    }
    return QJsonValue(QJsonValue::Null);
}

// What the refusal names: the configurations and GSD files that were not written.
QString namesOf(const RecordedWrites& writes) {
    QStringList names;
    for (const ConfigurationWrite& write : writes.configurations)
        names << write.configuration;
    for (const GsdWrite& write : writes.gsdFiles)
        names << QDir::toNativeSeparators(write.path);
    // Five names are shown as the first three "and 2 more"; configurations come before GSD files.
    if (names.size() > 3)
        return names.mid(0, 3).join(QStringLiteral(", ")) +
               QStringLiteral(" and %1 more").arg(names.size() - 3);
    return names.join(QStringLiteral(", "));
}

} // namespace

QJsonArray settingChanges(const std::optional<ParGenFields>& before, const ParGenFields& after) {
    QJsonArray changes;
    for (const EnteredFieldNames& names : EnteredFieldTable) {
        const QJsonValue to = settingValue(after, names.field);
        const QJsonValue from =
            before ? settingValue(*before, names.field) : QJsonValue(QJsonValue::Null);
        // Equal values are left out only when there is a `before`. For a new configuration without
        // a gateway, the setting is still listed, from null to null.
        if (before && from == to)
            continue;
        changes.append(QJsonObject{{QStringLiteral("setting"), QString::fromLatin1(names.column)},
                                   {QStringLiteral("from"), from},
                                   {QStringLiteral("to"), to}});
    }
    return changes;
}

ConfigurationWrite configurationWriteOf(const QString& fileParGen, const QString& configuration,
                                        const ParGenFields& after, const QString& how) {
    std::optional<ParGenFields> before;
    // A file that is missing, cannot be read or had its values ignored leaves `before` empty, and
    // each setting is then recorded as coming from null.
    if (const Result<ParGenReading> stored = readParGenForDialog(fileParGen);
        stored.ok() && stored->fileExists && !stored->valuesIgnored)
        before = stored->fields;
    return {configuration, how, settingChanges(before, after)};
}

// A master with 8 bytes in and 16 out is recorded as a configuration with 16 in and 8 out;
// lastGsdLookup swaps them back.
GsdWrite gsdWriteOf(const QString& configuration, const QString& path, const QByteArray& text,
                    const GsdLengths& lengths) {
    // The master's output is what the converter takes in.
    return {configuration, path, text, lengths.outputLength, lengths.inputLength};
}

Status WriteRecorder::recordThenWrite(const RecordedWrites& writes,
                                      const std::function<Status()>& write) const {
    const auto refused = [&](const Status& why) {
        return Status::failure(
            texts.text(text::ChangeNotRecorded).arg(namesOf(writes), messageOf(why, texts)));
    };
    Result<std::shared_ptr<Journal>> journal =
        Journal::open(historyFolder(dirData), thisProgram(program));
    if (!journal.ok())
        return refused(journal.status());
    // The ids of the entries taken so far, needed to mark each one if a later step fails.
    QList<qint64> recorded;
    Status failed = Status::success();
    for (const ConfigurationWrite& entry : writes.configurations) {
        const Result<qint64> id = journal.value()->recordConfigurationWrite(entry);
        if (!id.ok()) {
            failed = refused(id.status());
            break;
        }
        recorded << id.value();
    }
    for (const GsdWrite& entry : writes.gsdFiles) {
        // A configuration entry that was refused also keeps the GSD entries from being tried.
        if (!failed.ok())
            break;
        const Result<qint64> id = journal.value()->recordGsdWrite(entry);
        if (!id.ok()) {
            failed = refused(id.status());
            break;
        }
        recorded << id.value();
    }
    // The callback runs only when every entry is in the journal.
    if (failed.ok())
        failed = write();
    if (failed.ok())
        return failed;
    // Whatever was recorded did not happen: said so, as far as the journal still takes it.
    const QString reason = messageOf(failed, texts);
    // This also covers a journal that refuses partway: if the third of three entries is refused,
    // the write is not run and the first two are marked. The first mark that cannot be appended
    // ends the loop, and the caller still gets the original failure.
    for (const qint64 id : std::as_const(recorded))
        if (!journal.value()
                 ->append({{QStringLiteral("kind"), QStringLiteral("write_failed")},
                           {QStringLiteral("entry"), id},
                           {QStringLiteral("reason"), reason}})
                 .ok())
            break;
    return failed;
}

LastGsdLookup lastGsdLookup(const QString& dirData) {
    // Read once, when the first row asks: a plan of many rows reads the journal once.
    struct Found {
        bool read = false;
        QHash<QString, GsdLengths> last;
    };
    // Copies of the returned function share this one result, so the journal is read once for all
    // of them. Writes made after that first read are not seen, and nothing here guards against
    // calls from several threads at once.
    auto found = std::make_shared<Found>();
    const QString historyDir = historyFolder(dirData);
    return [found, historyDir](const QString& configuration) -> std::optional<GsdLengths> {
        if (!found->read) {
            // Set before the read, so a journal that cannot be read is not tried again for each
            // row.
            found->read = true;
            const Result<QHash<QString, QJsonObject>> last = lastGsdFilesWritten(historyDir);
            if (last.ok())
                for (auto it = last->constBegin(); it != last->constEnd(); ++it)
                    // The journal holds the configuration's view; the checks the master's.
                    found->last.insert(it.key(),
                                       GsdLengths{it->value(QLatin1String("bytes_out")).toInt(),
                                                  it->value(QLatin1String("bytes_in")).toInt()});
        }
        if (const auto it = found->last.constFind(configuration); it != found->last.constEnd())
            return *it;
        return std::nullopt;
    };
}

Status createRecordedConfiguration(const WriteRecorder& recorder, const QString& dirProjects,
                                   const QString& name) {
    if (const Status free = checkNewConfigurationName(dirProjects, name); !free.ok())
        return free;
    // A file or a link where the folder goes: the folder cannot be made, as createProjectFolder
    // would end, so nothing is recorded of it.
    if (const QFileInfo there(joinPath(dirProjects, name)); there.exists() || there.isSymLink())
        return Status::refusal(text::NameNotValid);
    // The entry carries no settings and the GSD list is empty. If making the folder fails,
    // recordThenWrite marks the entry as failed.
    return recorder.recordThenWrite({{ConfigurationWrite{name, QStringLiteral("new"), {}}}, {}},
                                    [&] { return createProjectFolder(dirProjects, name); });
}

} // namespace velmarix::fleet
