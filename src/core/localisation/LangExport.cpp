#include "localisation/LangExport.h"

namespace velmarix {

namespace {

bool needsFraming(const QString& text) {
    return text.front().unicode() <= 32 || text.back().unicode() <= 32;
}

} // namespace

QByteArray exportLangFile(const LangStrings& table) {
    QString out = QStringLiteral("/#/ Velmarix language file: STRn = text, one text a line\r\n");
    for (int n = 0; n < table.size(); ++n) {
        const QString& text = table.all()[n];
        if (text.isEmpty())
            continue; // an empty entry stays empty without a line
        out += QStringLiteral("STR%1 = ").arg(n);
        if (needsFraming(text))
            out += QChar(u'\u00B6') + text + QChar(u'\u00B6');
        else
            out += text;
        out += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace velmarix
