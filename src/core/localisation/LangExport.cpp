/*
 * Writes each non-empty entry as one numbered line, framed where trimming would take its outer
 * blanks, and puts first the UTF-8 mark by which decodeLangFileText picks its decoder.
 */
#include "localisation/LangExport.h"

#include "localisation/LangFile.h"

namespace velmarix {

QByteArray exportLangFile(const LangStrings& table) {
    QString out = QStringLiteral("/#/ Velmarix language file: STRn = text, one text a line\r\n");
    for (int n = 0; n < table.size(); ++n) {
        const QString& text = table.all()[n];
        if (text.isEmpty())
            continue; // an empty entry stays empty without a line
        out += QStringLiteral("STR%1 = ").arg(n) + framedLangText(text) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace velmarix
