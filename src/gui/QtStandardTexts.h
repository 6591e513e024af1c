#pragma once

#include <QString>
#include <QTranslator>

namespace velmarix::gui {

// Qt's own words (Yes, No, Cancel, Save in the file dialog…) in the configurator's language:
// Qt's translation for a shipped language where it is installed, Qt's English otherwise.
class QtStandardTexts {
public:
    QtStandardTexts() = default;
    ~QtStandardTexts();
    QtStandardTexts(const QtStandardTexts&) = delete;
    QtStandardTexts& operator=(const QtStandardTexts&) = delete;

    // Follows the language named as the configurator names it ("Deutsch"); true when Qt's
    // translation for it was found.
    bool follow(const QString& languageName);

private:
    QTranslator translator_;
    bool installed_ = false;
};

// The locale code of a shipped language's name ("Deutsch": "de"); empty for English and for
// languages users added, whose Qt words stay English.
QString qtLocaleOfLanguage(const QString& languageName);

} // namespace velmarix::gui
