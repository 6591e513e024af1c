#include "gui/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velmarix::gui {

namespace {
const QString kTitle = QStringLiteral("Velmarix");
}

void QtPrompts::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, kTitle, text, QMessageBox::Ok);
}

void QtPrompts::information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

bool QtPrompts::question(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, kTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::saveFileName(QWidget* parent, const QString& startFolder,
                                               const QString& filter) {
    // The overwrite question is the caller's, after it has settled the extension.
    const QString name = QFileDialog::getSaveFileName(parent, QString(), startFolder, filter,
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace velmarix::gui
