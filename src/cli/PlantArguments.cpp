#include "PlantArguments.h"

#include "CliContext.h"
#include "fleet/PlantPlan.h"
#include "localisation/LangStrings.h"
#include "platform/Pinger.h"

namespace velmarix::cli {

bool printRefusals(CliContext& context, const fleet::PlantPlan& plan) {
    for (const fleet::PlantRefusal& refusal : plan.refusals)
        context.err << fleet::refusalLine(refusal, context.state.Lang_Strings) << Qt::endl;
    return !plan.refusals.isEmpty();
}

Result<int> parallelFrom(const QCommandLineParser& parser, const QCommandLineOption& option,
                         int most) {
    bool isNumber = false;
    const int workers = parser.value(option).toInt(&isNumber);
    if (!isNumber || workers < 1 || workers > most)
        return Status::failure(QStringLiteral("--%1 takes a number from 1 to %2")
                                   .arg(option.names().front())
                                   .arg(most));
    return workers;
}

std::optional<ExitCode> refuseWithoutEcho(CliContext& context) {
    QString whyNot;
    if (platform::openSystemPingerTelling(whyNot))
        return std::nullopt;
    return context.refuse(
        QStringLiteral("velmarix-cli: no echo request can be sent here: %1").arg(whyNot));
}

} // namespace velmarix::cli
