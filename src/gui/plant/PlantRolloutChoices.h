#pragma once

#include "common/Status.h"
#include "fleet/ConverterUpdate.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace velmarix {
class LangStrings;
}

namespace velmarix::gui {

// The Plant window's guards of an update, beside its send and read-back choices: the stages
// (as rollout --stages takes them), the failures a stage may end with, and the restore of a
// converter whose write or read-back failed.
class PlantRolloutChoices : public QWidget {
    Q_OBJECT
public:
    explicit PlantRolloutChoices(QWidget* parent = nullptr);
    void setTexts(const LangStrings& texts);
    // The choices into `settings` for an update of `targets` converters; stages that do not
    // parse or leave converters without a stage are refused, worded as rollout words them.
    Status applyTo(fleet::RolloutSettings& settings, int targets, const LangStrings& texts) const;

    QLineEdit* E_Stages;
    QSpinBox* SB_MaxFailures;
    QCheckBox* CB_RestoreOnFailure;

private:
    QLabel* L_Stages;
    QLabel* L_MaxFailures;
};

} // namespace velmarix::gui
