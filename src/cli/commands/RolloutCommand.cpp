// rollout: many converters updated as update does, several at a time.

#include "CliContext.h"
#include "ConverterProbe.h"
#include "Interrupt.h"
#include "ParallelReport.h"
#include "ParallelRun.h"
#include "PlantPlan.h"
#include "UpdateChoices.h"
#include "UpdateRun.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "localisation/LangStrings.h"
#include "projects/ProjectFolders.h"
#include "steps/DeviceImageUnit.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <unistd.h>

namespace velmarix::cli {

namespace {

constexpr int kDefaultParallel = 8;
constexpr int kMaxParallel = 64;

const QCommandLineOption parallel(QStringLiteral("parallel"),
                                  QStringLiteral("converters updated at once (1-64, default 8)"),
                                  QStringLiteral("N"), QString::number(kDefaultParallel));
const QCommandLineOption changed(QStringLiteral("changed"),
                                 QStringLiteral("read each converter first; skip those in step"));
const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                QStringLiteral("check every row, send nothing"));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("print one JSON object per converter"));
struct Outcome {
    enum class Kind { Updated, InStep, Failed, NotStarted };
    Kind kind = Kind::NotStarted;
    QString reason;
};

QString kindWord(Outcome::Kind kind) {
    switch (kind) {
    case Outcome::Kind::Updated:
        return QStringLiteral("updated");
    case Outcome::Kind::InStep:
        return QStringLiteral("in step");
    case Outcome::Kind::Failed:
        return QStringLiteral("failed");
    case Outcome::Kind::NotStarted:
        break;
    }
    return QStringLiteral("not started (interrupted)");
}

struct Settings {
    UpdateOptions options;
    bool changedOnly = false;
    QString firmwarePath;
    const LangStrings* texts = nullptr;
};

Outcome failed(const QString& reason) {
    return {Outcome::Kind::Failed, reason};
}

// As update does: the image built and saved, a ping, then the updater's transfers and
// read-back compares, here on this thread.
Outcome updateOne(const PlantTarget& target, const Settings& settings, std::stop_token stop) {
    DeviceImage image;
    if (const Status made = image.Make_Bin(parGenPath(target.projectDir)); !made.ok())
        return failed(messageOf(made, *settings.texts));
    if (const Status saved = image.Save_Bin(target.projectDir); !saved.ok())
        return failed(messageOf(saved, *settings.texts));
    const QString address = dottedText(target.address);
    if (settings.changedOnly) {
        const fleet::Probe probe = fleet::readConverter(target.address, fleet::ProbeLimits{}, stop);
        if (probe.kind == fleet::Probe::Kind::Converter && probe.image == image.image())
            return {Outcome::Kind::InStep, {}};
    }
    const PingResult ping =
        platform::pingAddress(address, platform::openSystemPinger, PingLimits{}, stop);
    if (ping != PingResult::DeviceFound)
        return failed(settings.texts->text(resultText(ping)));
    UpdateRequest request;
    request.address = address;
    request.port = build::Updater_Port;
    request.options = settings.options;
    request.firmwarePath = settings.firmwarePath;
    request.imagePath = bankBinPath(target.projectDir);
    QString lastStep;
    updater::UpdateReport report;
    report.step = [&lastStep](const QString& line) { lastStep = line; };
    report.progress = [](int) {};
    if (updater::runUpdate(request, address, report, std::move(stop)) !=
        updater::UpdateOutcome::Done)
        return failed(lastStep);
    return {Outcome::Kind::Updated, {}};
}

ExitCode runRollout(CliContext& context, const QCommandLineParser& parser) {
    const LangStrings& texts = context.state.Lang_Strings;
    const Result<int> workers = parallelFrom(parser, parallel, kMaxParallel);
    if (!workers.ok())
        return context.usage(workers.error());
    // Every row is checked before anything is sent.
    const PlantPlan plan =
        planFromFile(parser.positionalArguments().front(), context.state.Dir_Projects, texts, true);
    if (printRefusals(context, plan)) {
        context.err << "Nothing was sent." << Qt::endl;
        return ExitCode::Refused;
    }
    if (parser.isSet(dryRun)) {
        for (const PlantTarget& target : plan.targets)
            context.out << target.name << "  " << dottedText(target.address) << "\n";
        context.out << plan.targets.size() << " converters would be updated\n";
        return ExitCode::Success;
    }
    if (const std::optional<ExitCode> stop = refuseWithoutEcho(context))
        return *stop;

    Settings settings;
    settings.options = updateChoicesFrom(parser);
    settings.changedOnly = parser.isSet(changed);
    settings.firmwarePath =
        joinPath(context.state.Dir_Master, QString::fromLatin1(build::Updater_Sim_File));
    settings.texts = &texts;

    const bool live = !parser.isSet(json) && ::isatty(STDOUT_FILENO);
    std::vector<Outcome> outcomes(static_cast<std::size_t>(plan.targets.size()));
    std::mutex printing;
    int done = 0, failures = 0, running = 0;
    QElapsedTimer clock;
    clock.start();
    const auto progressLine = [&] {
        context.out << "\rdone " << done << ", failed " << failures << ", running " << running
                    << ", elapsed " << clock.elapsed() / 1000 << " s " << Qt::flush;
    };
    const Interrupt interrupt;
    std::jthread ticker;
    if (live)
        ticker = std::jthread([&](std::stop_token ending) {
            while (!ending.stop_requested()) {
                {
                    const std::lock_guard lock(printing);
                    progressLine();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
    const fleet::ParallelStart threads = fleet::runInParallel(
        outcomes.size(), workers.value(), std::chrono::microseconds(0), interrupt.noNewWork(),
        [&](std::size_t i) {
            {
                const std::lock_guard lock(printing);
                ++running;
            }
            const PlantTarget& target = plan.targets[static_cast<qsizetype>(i)];
            const Outcome outcome = updateOne(target, settings, interrupt.stopRunning());
            const std::lock_guard lock(printing);
            outcomes[i] = outcome;
            --running;
            ++done;
            failures += outcome.kind == Outcome::Kind::Failed;
            if (parser.isSet(json)) {
                QJsonObject object{{"name", target.name},
                                   {"address", dottedText(target.address)},
                                   {"outcome", kindWord(outcome.kind)}};
                if (!outcome.reason.isEmpty())
                    object.insert("reason", outcome.reason);
                context.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << Qt::endl;
            } else if (!live) {
                context.out << target.name << "  " << dottedText(target.address) << "  "
                            << kindWord(outcome.kind)
                            << (outcome.reason.isEmpty() ? QString()
                                                         : QStringLiteral(": ") + outcome.reason)
                            << Qt::endl;
            }
        });
    reportThreads(context, threads);
    if (live) {
        ticker = {};
        progressLine();
        context.out << Qt::endl;
    }

    int counts[4] = {};
    for (const Outcome& outcome : outcomes)
        ++counts[static_cast<int>(outcome.kind)];
    if (!parser.isSet(json)) {
        context.out << counts[0] << " updated, " << counts[1] << " in step, " << counts[2]
                    << " failed"
                    << (counts[3] ? QStringLiteral(", %1 not started").arg(counts[3]) : QString())
                    << "\n";
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            if (outcomes[i].kind == Outcome::Kind::Failed ||
                outcomes[i].kind == Outcome::Kind::NotStarted)
                context.out << "  " << plan.targets[static_cast<qsizetype>(i)].name << "  "
                            << kindWord(outcomes[i].kind)
                            << (outcomes[i].reason.isEmpty()
                                    ? QString()
                                    : QStringLiteral(": ") + outcomes[i].reason)
                            << "\n";
    }
    return counts[2] == 0 && counts[3] == 0 ? ExitCode::Success : ExitCode::Refused;
}

} // namespace

Command rolloutCommand() {
    return {QStringLiteral("rollout"),
            QStringLiteral("FILE.csv [--parallel N] [--changed] [--dry-run] [--json] [--no-...]"),
            QStringLiteral("update many converters from a plant file"),
            QStringLiteral(
                "Updates the converter of each configuration FILE.csv names (column name; "
                "column address\nfor where it answers now, else its configured IP) as update "
                "does: the image built,\na ping, the transfers and the read-back compares. Every "
                "row is checked first (an unknown\nconfiguration, a name or address given twice, "
                "values the dialog refuses): one bad row\nand nothing is sent. N at a time; one "
                "failure stops no other. --changed reads each\nconverter first and skips those "
                "in step. Ctrl-C starts nothing new and lets what runs\nend (a second Ctrl-C "
                "stops it); the summary says what each converter holds. Exit\ncode 0 when all "
                "succeeded, 1 otherwise."),
            {{QStringLiteral("FILE.csv"), QStringLiteral("the plant file")}},
            1,
            1,
            QList<QCommandLineOption>{parallel, changed, dryRun, json} + updateChoiceOptions(),
            runRollout};
}

} // namespace velmarix::cli
