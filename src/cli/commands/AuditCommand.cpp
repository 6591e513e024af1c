// audit: do the converters hold what their configurations build?

#include "CliContext.h"
#include "ConverterProbe.h"
#include "ImageReportText.h"
#include "Interrupt.h"
#include "ParallelReport.h"
#include "ParallelRun.h"
#include "PlantPlan.h"
#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "localisation/LangStrings.h"
#include "plant/ConverterImage.h"
#include "projects/ProjectFolders.h"
#include "steps/DeviceImageUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmarix::cli {

namespace {

using fleet::Probe;

constexpr int kParallel = 16;

const QCommandLineOption addressesFile(
    QStringLiteral("addresses"),
    QStringLiteral("where each converter answers: a file with the columns name and address"),
    QStringLiteral("FILE.csv"));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("print one JSON object per configuration"));

struct Audit {
    enum class Verdict { InStep, Differs, NoConverter, Silent, NotBuilt, Stopped };
    Verdict verdict = Verdict::Stopped;
    QString reason;
    QList<UserFieldDifference> fields;
    QStringList otherFields;
};

QString verdictWord(Audit::Verdict verdict) {
    switch (verdict) {
    case Audit::Verdict::InStep:
        return QStringLiteral("in step");
    case Audit::Verdict::Differs:
        return QStringLiteral("differs");
    case Audit::Verdict::NoConverter:
        return QStringLiteral("no converter");
    case Audit::Verdict::Silent:
        return QStringLiteral("silent");
    case Audit::Verdict::NotBuilt:
        return QStringLiteral("cannot build its image");
    case Audit::Verdict::Stopped:
        break;
    }
    return QStringLiteral("not looked at");
}

Audit auditOne(const PlantTarget& target, std::stop_token stop) {
    Audit audit;
    // What the configuration builds now, not a bank.bin that may be stale.
    DeviceImage built;
    if (const Status made = built.Make_Bin(parGenPath(target.projectDir)); !made.ok()) {
        audit.verdict = Audit::Verdict::NotBuilt;
        audit.reason = made.error();
        return audit;
    }
    const std::unique_ptr<platform::Pinger> pinger = platform::openSystemPinger();
    if (!pinger) {
        audit.verdict = Audit::Verdict::Silent;
        audit.reason = QStringLiteral("no echo request can be sent here");
        return audit;
    }
    const Probe probe =
        fleet::probeConverter(target.address, *pinger, 1, fleet::ProbeLimits{}, std::move(stop));
    switch (probe.kind) {
    case Probe::Kind::Silent:
        audit.verdict = Audit::Verdict::Silent;
        return audit;
    case Probe::Kind::NoConverter:
        audit.verdict = Audit::Verdict::NoConverter;
        audit.reason = probe.reason;
        return audit;
    case Probe::Kind::Stopped:
        return audit;
    case Probe::Kind::Converter:
        break;
    }
    if (probe.image == built.image()) {
        audit.verdict = Audit::Verdict::InStep;
        return audit;
    }
    audit.verdict = Audit::Verdict::Differs;
    audit.fields = userFieldDifferences(inspectImage(built.image()), inspectImage(probe.image));
    audit.otherFields = differingImageFields(built.image(), probe.image, FieldsCompared::Fixed);
    return audit;
}

ExitCode runAudit(CliContext& context, const QCommandLineParser& parser) {
    const LangStrings& texts = context.state.Lang_Strings;
    const QStringList names = parser.positionalArguments();
    PlantPlan plan =
        parser.isSet(addressesFile)
            ? planFromFile(parser.value(addressesFile), context.state.Dir_Projects, texts, false)
            : planFromNames(names, context.state.Dir_Projects, texts);
    // The file says where; the names, when given, say which.
    if (parser.isSet(addressesFile) && !names.isEmpty()) {
        for (const QString& name : names)
            if (std::none_of(plan.targets.begin(), plan.targets.end(),
                             [&name](const PlantTarget& t) { return t.name == name; }))
                plan.refusals.append(
                    {0, name, QStringLiteral("not in %1").arg(parser.value(addressesFile))});
        plan.targets.removeIf(
            [&names](const PlantTarget& target) { return !names.contains(target.name); });
    }
    if (printRefusals(context, plan))
        return ExitCode::Refused;
    if (const std::optional<ExitCode> stop = refuseWithoutEcho(context))
        return *stop;

    std::vector<Audit> audits(static_cast<std::size_t>(plan.targets.size()));
    const Interrupt interrupt;
    const fleet::ParallelStart threads = fleet::runInParallel(
        audits.size(), kParallel, std::chrono::microseconds(5000), interrupt.noNewWork(),
        [&](std::size_t i) {
            audits[i] = auditOne(plan.targets[static_cast<qsizetype>(i)], interrupt.stopRunning());
        });
    reportThreads(context, threads);

    int counts[6] = {};
    for (std::size_t i = 0; i < audits.size(); ++i) {
        const Audit& audit = audits[i];
        const PlantTarget& target = plan.targets[static_cast<qsizetype>(i)];
        ++counts[static_cast<int>(audit.verdict)];
        if (parser.isSet(json)) {
            QJsonObject object{{"name", target.name},
                               {"address", dottedText(target.address)},
                               {"verdict", verdictWord(audit.verdict)}};
            if (!audit.reason.isEmpty())
                object.insert("reason", audit.reason);
            QJsonArray fields;
            for (const UserFieldDifference& field : audit.fields)
                fields.append(QJsonObject{{"field", texts.text(field.label)},
                                          {"configuration", field.configured},
                                          {"converter", field.device}});
            if (!fields.isEmpty())
                object.insert("fields", fields);
            if (!audit.otherFields.isEmpty())
                object.insert("other_fields", QJsonArray::fromStringList(audit.otherFields));
            context.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << "\n";
            continue;
        }
        context.out << target.name << "  " << dottedText(target.address) << "  "
                    << verdictWord(audit.verdict)
                    << (audit.reason.isEmpty() ? QString() : QStringLiteral(": ") + audit.reason)
                    << "\n";
        for (const UserFieldDifference& field : audit.fields)
            context.out << "    " << texts.text(field.label) << ": configuration \""
                        << printableBytes(field.configured.toLatin1()) << "\", converter \""
                        << printableBytes(field.device.toLatin1()) << "\"\n";
        for (const QString& field : audit.otherFields)
            context.out << "    " << field << " (a field outside the settings) differs\n";
    }
    if (!parser.isSet(json))
        context.out << counts[0] << " in step, " << counts[1] << " differ, " << counts[2]
                    << " no converter, " << counts[3] << " silent"
                    << (counts[4] ? QStringLiteral(", %1 cannot be built").arg(counts[4])
                                  : QString())
                    << (counts[5] ? QStringLiteral(", %1 not looked at").arg(counts[5]) : QString())
                    << "\n";
    return counts[0] == static_cast<int>(audits.size()) ? ExitCode::Success : ExitCode::Refused;
}

} // namespace

Command auditCommand() {
    return {
        QStringLiteral("audit"),
        QStringLiteral("[NAME...] [--addresses FILE.csv] [--json]"),
        QStringLiteral("compare converters with their configurations"),
        QStringLiteral(
            "For each configuration named (all of them when none is), reads the converter's "
            "image\nat the configuration's IP address, or where FILE.csv's address column "
            "says, and\ncompares it with the image the configuration builds now. Each ends "
            "in step, differs\n(each field with the configuration's and the converter's "
            "value), no converter there,\nor silent. Exit code 0 when all are in step, 1 "
            "otherwise."),
        {{QStringLiteral("NAME"), QStringLiteral("a configuration"), QStringLiteral("[NAME...]")}},
        0,
        65536,
        {addressesFile, json},
        runAudit};
}

} // namespace velmarix::cli
