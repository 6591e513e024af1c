/*
 * Turns a CSV file or a list of configuration names into a plan: targets with their addresses, and
 * refusals for the rows that do not fit. Both entry points feed one Planner row by row, and its
 * add compares each row with those before it. A refused row does not stop the next, so one run
 * reports the first problem of every bad row. Carrying out a plan that has refusals is the
 * caller's decision, helped by what printRefusals returns.
 */
#include "PlantPlan.h"

#include "CliContext.h"
#include "platform/Pinger.h"

#include "batch/Batch.h"
#include "batch/CsvReader.h"
#include "common/Paths.h"
#include "common/TerminalText.h"
#include "devicelink/PingAddress.h"
#include "localisation/LangStrings.h"
#include "pargen/SendableConfiguration.h"
#include "projects/ProjectFolders.h"

#include <QHash>

namespace velmarix::cli {

namespace {

// A line of 0 marks a row made from a name rather than a file. Without an address, the IP in the
// configuration itself is used.
struct Row {
    int line = 0;
    QString name;
    std::optional<QString> address;
};

// Where a plan's line or configuration is named again, for "given twice".
QString whereGiven(int line, const QString& name) {
    return line > 0 ? QStringLiteral("line %1").arg(line)
                    : QStringLiteral("configuration \"%1\"").arg(shortExcerpt(name));
}

// Whether `address` is the network or the broadcast address of its own subnet `mask` (a subnet
// of more than two addresses): a request there reaches no one converter or all of them.
bool isNetworkOrBroadcast(std::uint32_t address, std::uint32_t mask) {
    const std::uint32_t host = ~mask;
    if (host < 3)
        return false;
    return (address & host) == 0 || (address & host) == host;
}

// Each call of add appends exactly one entry to plan, a target or a refusal. The object remembers
// earlier names and addresses, so one Planner must see all rows of a plan for duplicates to be
// found.
class Planner {
public:
    Planner(const QString& dirProjects, const LangStrings& texts, bool toSend)
        : dirProjects_(dirProjects), texts_(texts), toSend_(toSend) {}

    void add(const Row& row) {
        // Returns nothing, so `return refuse(...)` records the reason and leaves add in one
        // statement.
        const auto refuse = [&](const QString& message) {
            plan.refusals.append({row.line, row.name, message});
        };
        if (!projectFolderExists(dirProjects_, row.name))
            return refuse(QStringLiteral("there is no configuration of this name"));
        // As batch compares them: names differing only in case are one.
        const QString folded = row.name.toCaseFolded();
        if (const auto first = names_.constFind(folded); first != names_.constEnd())
            return refuse(QStringLiteral("the name is given twice (%1 too)")
                              .arg(whereGiven(first->line, first->name)));
        // Recorded before the file is read, so a second row of this name is reported as a
        // duplicate even when the first is refused further down.
        names_.insert(folded, {row.line, row.name});
        const QString projectDir = joinPath(dirProjects_, row.name);
        const QString parGen = parGenPath(projectDir);
        ParGenFields fields;
        QByteArray image;
        // For sending, the configuration must pass the strict reading, and the image comes from
        // that same reading. Otherwise the dialog's reading is enough and the target's image stays
        // empty.
        if (toSend_) {
            const Result<SendableConfiguration> sendable = readSendableConfiguration(parGen);
            if (!sendable.ok())
                return refuse(messageOf(sendable.status(), texts_));
            fields = sendable->fields;
            image = sendable->image;
        } else {
            const Result<ParGenReading> reading = readParGenForDialog(parGen);
            if (!reading.ok())
                return refuse(messageOf(reading.status(), texts_));
            fields = reading->fields;
        }
        const auto& ip = fields.ip;
        const QString addressText =
            row.address.value_or(QStringList{ip[0], ip[1], ip[2], ip[3]}.join(u'.'));
        const std::optional<std::uint32_t> address = dottedDecimalAddress(addressText);
        // 240.0.0.0/4 is reserved: no converter of a plant answers there.
        if (!address || !canBeOneConverter(*address) || *address >> 28 == 0xF)
            return refuse(QStringLiteral("\"%1\" is not an address of one converter (A.B.C.D)")
                              .arg(shortExcerpt(addressText)));
        // The mask belongs to the configuration's own IP and says nothing about an address the row
        // gives, so such a row skips this test. So does a mask that cannot be read as an address.
        const std::optional<std::uint32_t> ownMask = octetsAddress(fields.mask);
        if (!row.address && ownMask && isNetworkOrBroadcast(*address, *ownMask))
            return refuse(QStringLiteral("its IP %1 is the network or broadcast address of its "
                                         "own subnet (mask %2)")
                              .arg(dottedText(*address), dottedText(*ownMask)));
        if (const auto first = addresses_.constFind(*address); first != addresses_.constEnd())
            return refuse(QStringLiteral("the address %1 is given twice (%2 too)")
                              .arg(dottedText(*address), whereGiven(first->line, first->name)));
        // Reached when all checks have passed, so the address of a refused row does not block a
        // later row.
        addresses_.insert(*address, {row.line, row.name});
        plan.targets.append({row.line, row.name, projectDir, *address, image});
    }

    PlantPlan plan;

private:
    QString dirProjects_;
    // Held by reference: the string table must outlive the Planner, which both entry points ensure
    // by keeping it local.
    const LangStrings& texts_;
    bool toSend_;
    struct Given {
        int line;
        QString name;
    };
    // Keyed by the case-folded name; the value keeps the spelling and line of the first use for
    // the message.
    QHash<QString, Given> names_;
    QHash<std::uint32_t, Given> addresses_;
};

} // namespace

PlantPlan planFromFile(const QString& path, const QString& dirProjects, const LangStrings& texts,
                       bool toSend) {
    Planner planner(dirProjects, texts, toSend);
    const Result<QList<CsvRecord>> records = readCsvFile(path, MaxCsvFileBytes);
    if (!records.ok()) {
        planner.plan.refusals.append({0, {}, messageOf(records.status(), texts)});
        return planner.plan;
    }
    if (records->isEmpty()) {
        planner.plan.refusals.append({1, {}, QStringLiteral("the file has no header line")});
        return planner.plan;
    }
    // The header by batch's own rule: the same file serves both.
    QList<BatchRefusal> headerRefusals;
    const QHash<QString, qsizetype> columns = batchColumns(records->front(), headerRefusals);
    for (const BatchRefusal& refusal : headerRefusals)
        planner.plan.refusals.append(
            {refusal.line,
             {},
             QStringLiteral("column \"%1\": %2")
                 .arg(shortExcerpt(refusal.column), messageOf(refusal.reason, texts))});
    // Stops before the rows, since without a sound header their fields cannot be matched to
    // columns.
    if (!planner.plan.refusals.isEmpty())
        return planner.plan;
    const qsizetype nameColumn = columns.value(QStringLiteral("name"));
    // The address column is optional, and -1 stands for its absence because 0 is a real column.
    const qsizetype addressColumn = columns.value(QStringLiteral("address"), -1);
    for (qsizetype r = 1; r < records->size(); ++r) {
        const CsvRecord& record = records->at(r);
        Row row{record.line, batchFieldValue(record.fields.value(nameColumn)), std::nullopt};
        // value() answers an index outside the record with an empty field, so -1 or a short row is
        // harmless here. An empty address leaves the row without one, and add falls back to the
        // configuration's IP.
        if (const QString address = batchFieldValue(record.fields.value(addressColumn));
            addressColumn >= 0 && !address.isEmpty())
            row.address = address;
        planner.add(row);
    }
    return planner.plan;
}

PlantPlan planFromNames(const QStringList& names, const QString& dirProjects,
                        const LangStrings& texts) {
    // With false, no image is built: these targets carry an address and a folder.
    Planner planner(dirProjects, texts, false);
    // No names means every configuration Load_Existing_Configuration lists.
    const QStringList chosen = names.isEmpty() ? Load_Existing_Configuration(dirProjects) : names;
    for (const QString& name : chosen)
        planner.add(Row{0, name, std::nullopt});
    return planner.plan;
}

bool printRefusals(CliContext& context, const PlantPlan& plan) {
    for (const PlantRefusal& refusal : plan.refusals)
        context.err << (refusal.line > 0 ? QStringLiteral("line %1: ").arg(refusal.line)
                                         : QString())
                    << (refusal.name.isEmpty() ? QString()
                                               : shortExcerpt(refusal.name) + QStringLiteral(": "))
                    << refusal.message << Qt::endl;
    return !plan.refusals.isEmpty();
}

Result<int> parallelFrom(const QCommandLineParser& parser, const QCommandLineOption& option,
                         int most) {
    bool isNumber = false;
    const int workers = parser.value(option).toInt(&isNumber);
    // The range starts at 1 because no work would run with 0 workers.
    if (!isNumber || workers < 1 || workers > most)
        return Status::failure(QStringLiteral("--%1 takes a number from 1 to %2")
                                   .arg(option.names().front())
                                   .arg(most));
    return workers;
}

// An empty result means echo requests can be sent; otherwise whyNot carries the system's reason
// into the refusal.
std::optional<ExitCode> refuseWithoutEcho(CliContext& context) {
    QString whyNot;
    if (platform::openSystemPingerTelling(whyNot))
        return std::nullopt;
    return context.refuse(
        QStringLiteral("velmarix-cli: no echo request can be sent here: %1").arg(whyNot));
}

} // namespace velmarix::cli
