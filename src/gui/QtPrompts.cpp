#include "gui/Prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace velmarix::gui {

namespace {
const QString kTitle = QStringLiteral("Velmarix");

// Messages carry file names, system errors and language texts: shown as plain text.
int ask(QWidget* parent, QMessageBox::Icon icon, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault) {
    QMessageBox box(icon, kTitle, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // The button that Enter presses.
    box.setDefaultButton(byDefault);
    return box.exec();
}

} // namespace

void QtPrompts::error(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompts::information(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::question(QWidget* parent, const QString& text) {
    // No is the default, so a hasty Enter doesn't confirm. Closing the box without choosing Yes
    // gives false as well.
    return ask(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::saveFileName(QWidget* parent, const QString& startFolder,
                                               const QString& filter) {
    // The overwrite question is the caller's, after it has settled the extension.
    const QString name = QFileDialog::getSaveFileName(parent, QString(), startFolder, filter,
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    // Qt returns an empty name when the user cancels.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtPrompts::text(QWidget* parent, const QString& label,
                                       const QString& proposed) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, kTitle, label, QLineEdit::Normal, proposed, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

} // namespace velmarix::gui
