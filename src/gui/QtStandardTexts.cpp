#include "gui/QtStandardTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velmarix::gui {

QString qtLocaleOfLanguage(const QString& languageName) {
    static const std::pair<const char16_t*, const char*> shipped[] = {
        {u"Italiano", "it"}, {u"Deutsch", "de"}, {u"Français", "fr"}, {u"Español", "es"}};
    for (const auto& [name, code] : shipped)
        if (languageName.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(code);
    return {};
}

QtStandardTexts::~QtStandardTexts() {
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
}

bool QtStandardTexts::follow(const QString& languageName) {
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
    installed_ = false;
    const QString code = qtLocaleOfLanguage(languageName);
    // Beside the programs first (a Windows copy ships them there), then where Qt keeps them.
    if (code.isEmpty() || !(translator_.load(QStringLiteral("qtbase_") + code,
                                             QCoreApplication::applicationDirPath() +
                                                 QStringLiteral("/translations")) ||
                            translator_.load(QStringLiteral("qtbase_") + code,
                                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

} // namespace velmarix::gui
