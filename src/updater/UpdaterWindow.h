// The updater's window, "TCP_40853_Update - <address>": the steps of one update and their outcome.
#pragma once

#include "deviceupdate/UpdateRun.h"
#include "fleet/RecordedChange.h"

#include <QWidget>
#include <thread>

class QLabel;
class QListWidget;
class QProgressBar;

namespace velmarix::updater {

// The updater's window: the steps as they go, a progress bar and the result. It closes itself
// a few seconds after a success and stays after a failure until the user closes it.
class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    // The update is recorded in `recording`'s history when it has one.
    UpdaterWindow(UpdateRequest request, QString address, fleet::ChangeRecording recording);
    ~UpdaterWindow() override;

    UpdateOutcome outcome() const { return outcome_; }

    static constexpr int CloseAfterSuccessMs = 3000;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addStep(const QString& line);
    void finish(UpdateOutcome outcome);

    QListWidget* steps_;
    QProgressBar* progress_;
    QLabel* result_;
    UpdateOutcome outcome_ = UpdateOutcome::Failed;
    std::jthread worker_;
};

} // namespace velmarix::updater
