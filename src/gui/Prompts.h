// The message boxes ("Velmarix" in their title) and Step 3's "PROFIBUS GSD" save dialog.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace velmarix::gui {

// Every message box, question and file dialog goes through here, so tests can answer them.
class Prompts {
public:
    virtual ~Prompts() = default;
    // An error box with an OK button.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // An information box with an OK button.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool question(QWidget* parent, const QString& text) = 0;
    // The system's file-save dialog, in `startFolder` or proposing the file it names; nothing
    // when cancelled. `filter` is in Qt's form.
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& startFolder,
                                                const QString& filter) = 0;
    // A line of text, starting from `proposed`; nothing when cancelled.
    virtual std::optional<QString> text(QWidget* parent, const QString& label,
                                        const QString& proposed) = 0;
};

// The real boxes and dialogs.
class QtPrompts : public Prompts {
public:
    void error(QWidget* parent, const QString& text) override;
    void information(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& startFolder,
                                        const QString& filter) override;
    std::optional<QString> text(QWidget* parent, const QString& label,
                                const QString& proposed) override;
};

} // namespace velmarix::gui
