#pragma once

#include "common/WorkerThreads.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::fleet {
struct RestorePlan;
}

namespace velmarix::gui {

class Prompts;

// The Plant window's part of the history: a row's changes in its detail, and Restore… on one
// converter (asked first, naming what it puts back, from when and whose change it undoes). The
// history is read and the converter written off the window's thread.
class PlantRestore : public QObject {
    Q_OBJECT
public:
    // `selectedOne` names the one selected converter, when exactly one is.
    PlantRestore(ProgramState& state, Prompts& prompts, QWidget* window,
                 std::function<std::optional<std::uint32_t>()> selectedOne);
    ~PlantRestore() override;

    QPushButton* button() const { return button_; }
    void setLang();
    bool busy() const { return busy_; }

    // Shows `cells` with the converter's changes below them, once the history is read.
    void showDetail(std::uint32_t address, const QStringList& cells);
    // Restore… on the selected converter.
    void restoreSelected();

signals:
    void detailShown();
    void busyChanged(bool busy);
    // A restore ended: `image` is what the converter was read back holding (empty when not
    // put back); `state` (a PlantState) and `reason` how it ended, `stale` when something was
    // sent without a read-back, so what the row showed is no longer known. Asked no, or refused
    // before anything was sent: not put back, state NotStarted.
    void restoreEnded(std::uint32_t address, bool putBack, const QByteArray& image, int state,
                      const QString& reason, bool stale);

private:
    void setBusy(bool busy);
    // Puts `plan` back off the window's thread, recorded; says how it ended.
    void putBack(const fleet::RestorePlan& plan);
    ProgramState& state_;
    Prompts& prompts_;
    QWidget* window_;
    std::function<std::optional<std::uint32_t>()> selectedOne_;
    QPushButton* button_;
    bool busy_ = false;
    // Last, so the window waits for its work before anything goes.
    WorkerThreads threads_;
};

} // namespace velmarix::gui
