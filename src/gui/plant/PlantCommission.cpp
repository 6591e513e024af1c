// Commission…: a new converter (one that holds no configuration yet) gets one of this
// workstation's configurations, or a new one made for it, sent as Update sends one.

#include "gui/plant/PlantWindow.h"

#include "batch/Batch.h"
#include "common/Ipv4Text.h"
#include "gui/Prompts.h"
#include "gui/plant/PlantTableModel.h"
#include "localisation/TextIds.h"
#include "projects/ProjectFolders.h"
#include "session/ProgramState.h"

namespace velmarix::gui {

namespace {

// Makes the configuration `name` for the converter at `address`: its IP the converter's address,
// `stationName` its station name, every other setting the new configuration's default. Made as
// batch makes one, so with the Set Communication dialog's checks and written whole or not at all.
Status makeConfiguration(const QString& dirProjects, const QString& name, std::uint32_t address,
                         const QString& stationName, const LangStrings& texts) {
    CsvRecord header{1, {"name", "ip", "station_name"}, {false, false, true}};
    CsvRecord row{2, {name, dottedText(address), stationName}, {false, false, true}};
    const BatchPlan plan = planBatch({header, row}, dirProjects);
    QStringList refused;
    for (const BatchRefusal& refusal : plan.refusals)
        refused << (refusal.column.isEmpty() ? QString() : refusal.column + QStringLiteral(": ")) +
                       messageOf(refusal.reason, texts);
    if (!refused.isEmpty() || plan.entries.isEmpty())
        return Status::failure(refused.join(u'\n'));
    const BatchOutcome written = writeBatch(plan.entries, dirProjects, std::nullopt);
    if (written.failure)
        return written.failure->reason;
    return Status::success();
}

} // namespace

void PlantWindow::commissionSelected() {
    if (work_.busy())
        return;
    const LangStrings& t = state_.Lang_Strings;
    const std::vector<const PlantRow*> rows = selectedRowsOrSay();
    if (rows.empty())
        return;
    if (rows.size() != 1 || rows.front()->state != PlantState::New) {
        prompts_.information(this, t.text(text::PlantOneToCommission));
        return;
    }
    const std::uint32_t address = rows.front()->address;
    const QString where = dottedText(address);
    // A configuration made for this address already (its IP is the address) is proposed.
    refreshConfigurations();
    const PlantRow* row = model_->rowOf(address);
    QString proposed = row ? row->configuration() : QString();
    if (proposed.isEmpty())
        proposed = QStringLiteral("kt-") + QString(where).replace(u'.', u'-');
    const std::optional<QString> picked =
        prompts_.text(this, t.text(text::PlantCommissionName).arg(where), proposed);
    if (!picked)
        return;
    const QString name = picked->trimmed();
    if (!projectFolderExists(state_.Dir_Projects, name)) {
        if (const Status named = checkNewConfigurationName(state_.Dir_Projects, name); !named.ok())
            return prompts_.error(this, messageOf(named, t));
        const std::optional<QString> station =
            prompts_.text(this, t.text(text::PlantCommissionStationName).arg(name), name);
        if (!station)
            return;
        state_.createWorkingFolders();
        if (const Status made = makeConfiguration(state_.Dir_Projects, name, address, *station, t);
            !made.ok())
            return prompts_.error(this, messageOf(made, t) + u'\n' + t.text(text::NothingSent));
        refreshConfigurations();
    }
    updatePicks({{name, address}}, t.text(text::PlantCommissionQuestion).arg(name, where));
}

} // namespace velmarix::gui
