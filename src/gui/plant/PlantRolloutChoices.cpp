/*
 * Lays out one row of controls for the guards of an update and copies what they hold into a
 * RolloutSettings. The constructor builds the widgets without words, so setTexts has to run before
 * the row can be read and again when the language changes. applyTo only reads the widgets, so it
 * can be called for each update anew.
 */
#include "gui/plant/PlantRolloutChoices.h"

#include "fleet/RolloutWork.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "plant/RolloutStages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace velmarix::gui {

PlantRolloutChoices::PlantRolloutChoices(QWidget* parent)
    : QWidget(parent), E_Stages(new QLineEdit(this)), SB_MaxFailures(new QSpinBox(this)),
      CB_RestoreOnFailure(new QCheckBox(this)), L_Stages(new QLabel(this)),
      L_MaxFailures(new QLabel(this)) {
    E_Stages->setObjectName(QStringLiteral("E_Stages"));
    SB_MaxFailures->setObjectName(QStringLiteral("SB_MaxFailures"));
    CB_RestoreOnFailure->setObjectName(QStringLiteral("CB_RestoreOnFailure"));
    // The spin box itself keeps the number within 0 and MostStageConverters, so applyTo passes its
    // value on without a range check.
    SB_MaxFailures->setRange(0, MostStageConverters);
    L_Stages->setBuddy(E_Stages);
    L_MaxFailures->setBuddy(SB_MaxFailures);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(L_Stages);
    row->addWidget(E_Stages);
    row->addWidget(L_MaxFailures);
    row->addWidget(SB_MaxFailures);
    row->addWidget(CB_RestoreOnFailure);
}

void PlantRolloutChoices::setTexts(const LangStrings& texts) {
    L_Stages->setText(texts.text(text::PlantStagesLabel));
    E_Stages->setPlaceholderText(texts.text(text::PlantStagesHint));
    L_MaxFailures->setText(texts.text(text::PlantMaxFailuresLabel));
    CB_RestoreOnFailure->setText(texts.text(text::PlantRestoreOnFailure));
    CB_RestoreOnFailure->setToolTip(texts.text(text::PlantRestoreOnFailureTip));
}

Status PlantRolloutChoices::applyTo(fleet::RolloutSettings& settings, int targets,
                                    const LangStrings& texts) const {
    // These two are written before the stages are looked at, so after a refusal `settings` is
    // already partly changed and the caller should not go on with it.
    settings.restoreOnFailure = CB_RestoreOnFailure->isChecked();
    settings.maxFailures = SB_MaxFailures->value();
    return fleet::takeStages(settings, E_Stages->text(), targets, texts);
}

} // namespace velmarix::gui
