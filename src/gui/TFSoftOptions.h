// The "Software Options" window (the Options button): the language and the version check.
#pragma once

#include "gui/DialogParts.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace velmarix {
struct ProgramState;
namespace platform {
class UrlOpener;
}
} // namespace velmarix

namespace velmarix::gui {

class ClickableLabel;
class Prompts;
class TLbButton;
class UpdateChecker;

// Software Options: the language page (the language files as pages of six flags) and the
// connection options with the version check on demand.
class TFSoftOptions : public QDialog {
    Q_OBJECT
public:
    // What the dialog asks of the main window.
    struct MainWindowHooks {
        std::function<void()> changeLanguage; // Change_Language: re-apply every window's texts
        std::function<void()> setUpdateTimer; // enable Timer_Update by the two flags
    };

    TFSoftOptions(QWidget* parent, ProgramState& state, Prompts& prompts, UpdateChecker& checker,
                  platform::UrlOpener& urlOpener, MainWindowHooks hooks);

    void Set_Lang();
    void FormShow();
    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(QObject* sender);
    // A click on slot `slot` (1 to 6), on its picture or its label.
    void LangClick(int slot);
    void Update_CheckBox();
    void Btn_OKClick();
    void Btn_Check_UpdateClick();

    static constexpr int ClientWidth = 509;
    static constexpr int ClientHeight = 373;

    QStringList SL_Languages;
    int Show_Page = 1;
    QString Language_In_Use;

    QTabWidget* PC_Options;
    QWidget* TS_Language;
    QWidget* TS_Con_Options;
    QLabel* L_Sel_Lang;
    std::array<ClickableLabel*, 6> I_L{};
    std::array<ClickableLabel*, 6> L_L{};
    QLabel* L_Page_Lang;
    TLbButton* Btn_Prev;
    TLbButton* Btn_Next;
    QCheckBox* CB_En_Con;
    QCheckBox* CB_Update;
    TLbButton* Btn_Check_Update;
    QLabel* LL_Check_Update;
    TLbButton* Btn_OK;
    TLbButton* Btn_Cancel;

signals:
    void versionChecked();

public slots:
    // Any closing but OK (Cancel, the close box, Escape) stores nothing.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    int pageCount() const { return static_cast<int>((SL_Languages.size() + 5) / 6); }
    QString pageLineFor(int page, int pages) const;
    // The flag of language `name`, else the default flag; empty when neither can be read.
    QPixmap flagOf(const QString& name) const;

    ProgramState& state_;
    Prompts& prompts_;
    UpdateChecker& checker_;
    platform::UrlOpener& urlOpener_;
    MainWindowHooks hooks_;
    Heading heading_;
    bool switched_ = false; // a language was loaded since the dialog opened
    bool checking_ = false;
    unsigned opening_ = 0; // a check's answer belongs to the opening it was asked in
};

} // namespace velmarix::gui
