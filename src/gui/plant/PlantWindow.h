// The Plant window: the converters on the network, found, compared and updated.
#pragma once

#include "appsettings/PlantWindowSettings.h"
#include "common/Status.h"
#include "common/WorkerThreads.h"
#include "gui/plant/PlantRow.h"
#include "gui/plant/PlantWork.h"
#include "plant/WorkstationConfigurations.h"

#include <QLockFile>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTableView;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::gui {

class PlantFilterModel;
class PlantMapLegend;
class PlantMapView;
class PlantRestore;
class PlantRolloutChoices;
class PlantTableModel;
class Prompts;

class PlantWindow : public QWidget {
    Q_OBJECT
public:
    PlantWindow(ProgramState& state, Prompts& prompts, QWidget* parent = nullptr);
    ~PlantWindow() override;

    void Set_Lang();

    // The actions, as the buttons run them.
    void scan();
    void stop();
    void pullSelected();
    void auditSelected();
    void updateSelected();
    // Commission…: one new converter gets a configuration, picked or made (PlantCommission.cpp).
    void commissionSelected();
    void exportTable();
    // The report of what the window shows, HTML or PDF by the name chosen, made off the
    // window's thread; `reportWritten` when its files are on disk (or could not be written).
    void reportPlant();
    void showDetail(const QModelIndex& index);

    // The selected rows' addresses, in address order.
    std::vector<std::uint32_t> selectedAddresses() const;
    void selectAddress(std::uint32_t address, bool add);
    bool busy() const { return work_.busy(); }

    QLabel* L_SW_Desc;
    QLabel* L_Range;
    QLineEdit* E_Range;
    QPushButton* Btn_Scan;
    QPushButton* Btn_Stop;
    QProgressBar* PB_Progress;
    QLabel* L_Progress;
    QComboBox* CB_State;
    QLineEdit* E_Search;
    QCheckBox* CB_Silent;
    QTableView* Grid_Plant;
    QScrollArea* Scroll_Map;
    PlantMapView* Map_Plant;
    PlantMapLegend* Legend_Plant;
    QPushButton* Btn_Pull;
    QPushButton* Btn_Audit;
    QPushButton* Btn_Update;
    QPushButton* Btn_Commission;
    QPushButton* Btn_Export;
    QPushButton* Btn_Report;
    QCheckBox* CB_Firmware;
    QCheckBox* CB_ReadFirmware;
    QCheckBox* CB_Project;
    QCheckBox* CB_ReadProject;
    PlantRolloutChoices* Choices_Rollout; // stages, failures, restore

    PlantTableModel& model() { return *model_; }
    PlantRestore& restore() { return *restore_; }
    PlantWork& work() { return work_; }

signals:
    // All work that was started has ended (its rows hold their last state).
    void workFinished();
    // A report asked for by Report… was written, or failed (the message has been shown).
    void reportWritten(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Job { None, Scan, Audit, Update, Pull };
    void layOut();
    void applyChanges(const QList<RowChange>& changes);
    void showProgress(int done, int total);
    // Done of all, and what was found or failed, in the words of the running job.
    QString progressText(int done, int total) const;
    void finishJob();
    void finishReport(const Status& status, const QString& path, const QString& manifest);
    void followSelection();
    void setWorking(bool working);
    // Each action enabled only when it can act on the selection: Pull on one converter, Audit
    // and Update on any row; none while work runs.
    void enableActions();
    // Checks the plan of `picks` as rollout does, asks `question`, and sends it (Update, and
    // Commission for one new converter).
    void updatePicks(const QList<fleet::PlantPick>& picks, const QString& question);
    UpdateOptions chosenOptions() const; // the four send and read-back choices
    // Keeps the window's size and range in its file; the first failure is told.
    void remember();
    // The selected rows, with a message when there are none.
    std::vector<const PlantRow*> selectedRowsOrSay();
    // A target for each selected row that has a configuration on this workstation; the others'
    // detail says they have none.
    QList<fleet::PlantTarget> targetsOfSelectedRows();
    // Reads the workstation's configurations again and gives each row the one at its address.
    void refreshConfigurations();
    // The configuration whose IP is the row's address, or else the IP its image holds.
    std::optional<WorkstationConfiguration> configurationOf(const PlantRow& row) const;
    ProgramState& state_;
    Prompts& prompts_;
    std::unique_ptr<PlantTableModel> model_;
    PlantFilterModel* filter_;
    PlantRestore* restore_; // the history's part, owned as a child
    // Before the work, so a window torn down mid-update lets go of the lock only once the
    // work has stopped.
    std::unique_ptr<QLockFile> updateLock_;
    PlantWork work_;
    Job job_ = Job::None;
    bool working_ = false;
    QList<WorkstationConfiguration> configurations_;
    std::uint32_t pullAddress_ = 0;
    qint64 jobStarted_ = 0; // ms since the epoch
    QString pullName_;
    PlantWindowSettings remembered_; // read once, when the window is made
    bool toldSettingsFailure_ = false;
    bool reporting_ = false;
    // Last, so a window torn down while a report is made waits for it before anything goes.
    WorkerThreads reportThreads_;
};

} // namespace velmarix::gui
