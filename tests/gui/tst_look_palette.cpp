// The look under a dark system theme: every window of the configurator, its message boxes and
// Qt's file dialog keep the look's light background and dark text, and every text stays
// readable. VELMARIX_SCREENSHOTS, when set, gets a picture of each window.

#include "ConfiguratorFixture.h"

#include "gui/Look.h"
#include "gui/TFAbout.h"
#include "gui/TFBootTCP.h"
#include "gui/TFNew_Project.h"
#include "gui/TFOpenConf.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/plant/PlantWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QStyleFactory>

#include <cmath>
#include <vector>

namespace {

// What a dark system theme gives every window before the look has its say.
QPalette darkSystemPalette() {
    QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        dark.setColor(role, QColor(45, 45, 45));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        dark.setColor(role, QColor(238, 238, 238));
    return dark;
}

double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

// WCAG's contrast ratio, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    const double light = std::max(luminance(a), luminance(b));
    const double dark = std::min(luminance(a), luminance(b));
    return (light + 0.05) / (dark + 0.05);
}

// Each text-bearing control of `window`: what it draws its text on, and the text.
QStringList unreadable(QWidget* window) {
    QStringList found;
    QList<QWidget*> controls = window->findChildren<QWidget*>();
    controls.prepend(window);
    for (QWidget* control : controls) {
        const bool field =
            qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control);
        const bool text = field || qobject_cast<QLabel*>(control) ||
                          qobject_cast<QAbstractButton*>(control) || control == window;
        if (!text)
            continue;
        const QPalette& p = control->palette();
        const QColor background = p.color(field ? QPalette::Base : QPalette::Window);
        const QColor foreground = p.color(field ? QPalette::Text : control->foregroundRole());
        const QString name = QStringLiteral("%1 %2 in %3")
                                 .arg(QLatin1String(control->metaObject()->className()),
                                      control->objectName(), window->objectName());
        // The look is light: nothing dark inside it, and every text readable on it. Greyed
        // labels are the look's own, held to the lower bar for large or incidental text.
        if (background.lightness() < 200)
            found << name + QStringLiteral(": background %1").arg(background.name());
        if (contrast(foreground, background) < 3.0)
            found << name + QStringLiteral(": %1 on %2").arg(foreground.name(), background.name());
    }
    return found;
}

void keepPicture(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMARIX_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(folder + "/dark-theme-" + name + ".png");
}

} // namespace

class TestLookPalette : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowKeepsTheLook();
};

void TestLookPalette::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkSystemPalette());
}

void TestLookPalette::everyWindowKeepsTheLook() {
    ActiveProject p("<Par_Gen></Par_Gen>");
    auto* window = p.window.get();
    QMessageBox message(QMessageBox::Warning, QStringLiteral("Velmarix"),
                        QStringLiteral("A message"), QMessageBox::Yes | QMessageBox::No, window);
    message.setObjectName(QStringLiteral("message box"));
    QFileDialog files(window);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setObjectName(QStringLiteral("file dialog"));
    const std::vector<std::pair<QWidget*, QString>> windows{
        {window, QStringLiteral("main-window")},
        {window->newProjectDialog(), QStringLiteral("new-configuration")},
        {window->openConfDialog(), QStringLiteral("open-configuration")},
        {window->parGenDialog(), QStringLiteral("set-communication")},
        {window->bootTcpDialog(), QStringLiteral("update-device")},
        {window->softOptionsDialog(), QStringLiteral("software-options")},
        {window->aboutDialog(), QStringLiteral("about")},
        {window->plantWindow(), QStringLiteral("plant")},
        {&message, QStringLiteral("message-box")},
        {&files, QStringLiteral("file-dialog")}};
    for (const auto& [shown, name] : windows) {
        if (shown->objectName().isEmpty())
            shown->setObjectName(name);
        const QStringList found = unreadable(shown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        keepPicture(shown, name);
    }
}

QTEST_MAIN(TestLookPalette)
#include "tst_look_palette.moc"
