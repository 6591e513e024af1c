#include "gui/StationNameValidator.h"

#include "pargen/StationName.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace velmarix::gui {

StationNameValidator::StationNameValidator(QLineEdit* edit, int limit)
    : QValidator(edit), edit_(edit), limit_(limit) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        allowance_ = std::min(allowance_, std::max<qsizetype>(limit_, text.size()));
        previous_ = text;
    });
    edit->installEventFilter(this);
}

void StationNameValidator::showLoaded(const QString& name) {
    allowance_ = std::max<qsizetype>(limit_, name.size());
    loading_ = true;
    edit_->setText(name);
    loading_ = false;
}

QValidator::State StationNameValidator::validate(QString& input, int& cursor) const {
    if (!loading_ && !restoring_ && !lowerCaseEntered(input, cursor))
        return Invalid;
    return input.size() > allowance_ ? Invalid : Acceptable;
}

bool StationNameValidator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            restoring_ = true;
            QTimer::singleShot(0, this, [this] { restoring_ = false; });
        }
    }
    return QValidator::eventFilter(watched, event);
}

// What the edit added to the text is what the user entered: as many characters as the texts
// differ by, ending at the cursor. False when that holds a control character (a paste), which
// no configuration can keep.
bool StationNameValidator::lowerCaseEntered(QString& input, int cursor) const {
    qsizetype head = 0;
    const qsizetype shorter = std::min(input.size(), previous_.size());
    while (head < shorter && input[head] == previous_[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           input[input.size() - 1 - tail] == previous_[previous_.size() - 1 - tail])
        ++tail;
    const qsizetype entered = input.size() - head - tail;
    if (entered <= 0)
        return true;
    // "P" typed before "Pump" differs from it at the second character, but was typed at the
    // first: the cursor tells where.
    const qsizetype end = std::clamp<qsizetype>(cursor, entered, input.size());
    const QStringView typed = QStringView(input).sliced(end - entered, entered);
    if (!checkStationNameHasNoControls(typed).ok())
        return false;
    input.replace(end - entered, entered, stationNameLowerCase(typed));
    return true;
}

} // namespace velmarix::gui
