#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace velmarix::gui {

// The station name as the user enters it, by typing, pasting or dropping: the characters that
// come in become lower case one for one, and entering stops at the limit. A longer name loaded
// from the file stays as it stands and may shrink: the allowance follows the text down and never
// up.
class StationNameValidator : public QValidator {
public:
    // Validates `edit`, which owns it.
    StationNameValidator(QLineEdit* edit, int limit);

    // Shows a name loaded from the file as it stands, however long and in whatever case.
    void showLoaded(const QString& name);

    State validate(QString& input, int& cursor) const override;

protected:
    // Undo and redo bring back texts as they were, capitals of a loaded name included.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool lowerCaseEntered(QString& input, int cursor) const;

    QLineEdit* edit_;
    int limit_;
    qsizetype allowance_ = 0;
    bool loading_ = false;
    bool restoring_ = false;
    QString previous_;
};

} // namespace velmarix::gui
