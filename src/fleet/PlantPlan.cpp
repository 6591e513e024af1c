#include "fleet/PlantPlan.h"

#include "batch/Batch.h"
#include "batch/CsvReader.h"
#include "batch/CsvWriter.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/TerminalText.h"
#include "devicelink/PingAddress.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "pargen/SendableConfiguration.h"
#include "plant/PlanChecks.h"
#include "projects/ProjectFolders.h"

#include <QHash>

#include <algorithm>

namespace velmarix::fleet {

namespace {

struct Row {
    int line = 0;
    QString name;
    std::optional<QString> address;
    bool picked = false; // the address is where the converter answered: no file, no name
    std::optional<QString> segment;
};

// Whether `address` is the network or the broadcast address of its own subnet `mask` (a subnet
// of more than two addresses): a request there reaches no one converter or all of them.
bool isNetworkOrBroadcast(std::uint32_t address, std::uint32_t mask) {
    const std::uint32_t host = ~mask;
    if (host < 3)
        return false;
    return (address & host) == 0 || (address & host) == host;
}

class Planner {
public:
    Planner(const QString& dirProjects, const LangStrings& texts, bool toSend)
        : dirProjects_(dirProjects), texts_(texts), toSend_(toSend) {}

    void add(const Row& row) {
        const auto refuse = [&](const QString& message) {
            plan.refusals.append({row.line, row.name, message, {}});
        };
        if (!projectFolderExists(dirProjects_, row.name))
            return refuse(texts_.text(text::PlanNoConfiguration));
        // As batch compares them: names differing only in case are one.
        const QString folded = row.name.toCaseFolded();
        if (const auto first = names_.constFind(folded); first != names_.constEnd())
            return refuse(texts_.text(text::PlanNameTwice).arg(whereGiven(*first)));
        names_.insert(folded, givenAt(row));
        const QString projectDir = joinPath(dirProjects_, row.name);
        const QString parGen = parGenPath(projectDir);
        ParGenFields fields;
        QByteArray image;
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
            return refuse(texts_.text(text::PlanNotOneConverter).arg(shortExcerpt(addressText)));
        const std::optional<std::uint32_t> ownMask = octetsAddress(fields.mask);
        if (!row.address && ownMask && isNetworkOrBroadcast(*address, *ownMask))
            return refuse(texts_.text(text::PlanNetworkOrBroadcast)
                              .arg(dottedText(*address), dottedText(*ownMask)));
        PlanRow checked;
        checked.line = row.line;
        checked.name = row.name;
        checked.fields = fields;
        if (row.address)
            checked.answersAt = address;
        checked.segment = row.segment;
        rows_.append(checked);
        plan.targets.append({row.line, row.name, projectDir, *address, image});
    }

    // The rows kept, as one plan: every problem at once, each refused at its row.
    void checkWhole(PlanCheckOptions checks) {
        checks.readOnly = checks.readOnly || !toSend_;
        plan.problems = checkPlan(rows_, checks);
        for (const PlanProblem& problem : std::as_const(plan.problems))
            plan.refusals.append({problem.line, problem.name,
                                  texts_.text(text::PlanColumn)
                                      .arg(problem.column, planProblemText(problem, texts_)),
                                  planRuleId(problem.rule)});
        std::stable_sort(
            plan.refusals.begin(), plan.refusals.end(),
            [](const PlantRefusal& a, const PlantRefusal& b) { return a.line < b.line; });
    }

    PlantPlan plan;

private:
    struct Given {
        int line = 0;
        QString name;
        std::optional<std::uint32_t> picked; // the address a picked converter answered at
    };
    static Given givenAt(const Row& row) {
        Given given{row.line, row.name, std::nullopt};
        if (row.picked && row.address)
            given.picked = dottedDecimalAddress(*row.address);
        return given;
    }
    // Where a plan's line, configuration or converter is named again, for "given twice".
    QString whereGiven(const Given& first) const {
        if (first.line > 0)
            return texts_.text(text::PlanLine).arg(first.line);
        if (first.picked)
            return texts_.text(text::PlanConverterAt).arg(dottedText(*first.picked));
        return texts_.text(text::PlanConfigurationNamed).arg(shortExcerpt(first.name));
    }

    QString dirProjects_;
    const LangStrings& texts_;
    bool toSend_;
    QHash<QString, Given> names_;
    QList<PlanRow> rows_;
};

} // namespace

PlantPlan planFromFile(const QString& path, const QString& dirProjects, const LangStrings& texts,
                       bool toSend, PlanCheckOptions checks) {
    Planner planner(dirProjects, texts, toSend);
    const Result<QList<CsvRecord>> records = readCsvFile(path, MaxCsvFileBytes);
    if (!records.ok()) {
        planner.plan.refusals.append({0, {}, messageOf(records.status(), texts), {}});
        return planner.plan;
    }
    if (records->isEmpty()) {
        planner.plan.refusals.append({1, {}, texts.text(text::PlanNoHeader), {}});
        return planner.plan;
    }
    // The header by batch's own rule: the same file serves both.
    QList<BatchRefusal> headerRefusals;
    const QHash<QString, qsizetype> columns = batchColumns(records->front(), headerRefusals);
    for (const BatchRefusal& refusal : headerRefusals)
        planner.plan.refusals.append(
            {refusal.line,
             {},
             texts.text(text::PlanColumn)
                 .arg(shortExcerpt(refusal.column), messageOf(refusal.reason, texts)),
             {}});
    if (!planner.plan.refusals.isEmpty())
        return planner.plan;
    const qsizetype nameColumn = columns.value(QStringLiteral("name"));
    const qsizetype addressColumn = columns.value(QStringLiteral("address"), -1);
    const qsizetype segmentColumn = columns.value(QStringLiteral("segment"), -1);
    for (qsizetype r = 1; r < records->size(); ++r) {
        const CsvRecord& record = records->at(r);
        Row row{record.line, batchFieldValue(record.fields.value(nameColumn)), std::nullopt, false,
                std::nullopt};
        if (const QString address = batchFieldValue(record.fields.value(addressColumn));
            addressColumn >= 0 && !address.isEmpty())
            row.address = address;
        if (segmentColumn >= 0)
            row.segment = batchFieldValue(record.fields.value(segmentColumn));
        planner.add(row);
    }
    planner.checkWhole(checks);
    return planner.plan;
}

PlantPlan planFromNames(const QStringList& names, const QString& dirProjects,
                        const LangStrings& texts) {
    Planner planner(dirProjects, texts, false);
    const QStringList chosen = names.isEmpty() ? Load_Existing_Configuration(dirProjects) : names;
    for (const QString& name : chosen)
        planner.add(Row{0, name, std::nullopt, false, std::nullopt});
    planner.checkWhole({});
    return planner.plan;
}

PlantPlan planFromPicks(const QList<PlantPick>& picks, const QString& dirProjects,
                        const LangStrings& texts, bool toSend, PlanCheckOptions checks) {
    Planner planner(dirProjects, texts, toSend);
    for (const PlantPick& pick : picks)
        planner.add(Row{0, pick.name, dottedText(pick.address), true, std::nullopt});
    planner.checkWhole(checks);
    return planner.plan;
}

void keepNamed(PlantPlan& plan, const QStringList& names, const QString& source,
               const LangStrings& texts) {
    for (const QString& name : names)
        if (std::none_of(plan.targets.begin(), plan.targets.end(),
                         [&name](const PlantTarget& t) { return t.name == name; }))
            plan.refusals.append({0, name, texts.text(text::PlanNotIn).arg(source), {}});
    plan.targets.removeIf(
        [&names](const PlantTarget& target) { return !names.contains(target.name); });
}

Status writePlanRows(const QString& planPath, const QString& target, const QSet<int>& lines) {
    const Result<QList<CsvRecord>> records = readCsvFile(planPath, MaxCsvFileBytes);
    if (!records.ok())
        return records.status();
    QString text;
    for (const CsvRecord& record : records.value())
        if (record.line == records->front().line || lines.contains(record.line))
            text += csvRecordText(record.fields);
    return writeFileAtomically(target, text.toUtf8());
}

bool onlyProblemsToLetPass(const PlantPlan& plan) {
    return !plan.problems.isEmpty() && plan.refusals.size() == plan.problems.size() &&
           std::all_of(plan.problems.begin(), plan.problems.end(),
                       [](const PlanProblem& problem) { return mayBeLetPass(problem.rule); });
}

QString refusalLine(const PlantRefusal& refusal, const LangStrings& texts) {
    return (refusal.line > 0 ? texts.text(text::PlanLine).arg(refusal.line) + QStringLiteral(": ")
                             : QString()) +
           (refusal.name.isEmpty() ? QString()
                                   : shortExcerpt(refusal.name) + QStringLiteral(": ")) +
           refusal.message;
}

} // namespace velmarix::fleet
