#pragma once

#include "localisation/LangStrings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace velmarix {

// The text of a language file: encoding by byte-order mark (UTF-8, UTF-16 LE/BE), Windows-1252
// without one; a NUL character ends the text.
QString decodeLangFileText(const QByteArray& bytes);

// What one line of a language file does.
struct LangLine {
    enum Verdict {
        Applies,
        NoStr,      // does not begin with "STR": a heading or a remark
        NoEquals,   // no "="
        NotANumber, // the number field (up to the character before "=") is no whole number
        OutOfRange, // a number below 0 or from 950 on
        EmptyText,  // nothing (or only a remark) after "=": the entry keeps its text
    };
    Verdict verdict = NoStr;
    int number = -1;
    QString text; // the entry's new text, when it applies
};
LangLine readLangLine(QStringView line);

// The reader trims blanks and control characters around a text, so a text that begins or ends
// with one is written framed by pilcrows, which the reader takes off.
inline constexpr char16_t LangTextFrame = u'\u00B6';
bool beginsWithBlank(QStringView text);
bool endsWithBlank(QStringView text);
// The text as a language file line must hold it: framed when it begins or ends with a blank.
QString framedLangText(const QString& text);

// Applies the lines of a decoded language file to `table`.
void applyLangFileText(LangStrings& table, QStringView text);

// What a translator should know about a decoded language file: the lines the reader passes
// over (blank lines and "/#/" remark lines aside), the numbers in `shownNumbers` the file leaves
// at their built-in English text, and texts that begin or end with a blank where the English
// does not, or the other way round.
struct LangFileCheck {
    struct Ignored {
        int line;
        LangLine::Verdict why;
        QString text;
    };
    struct Blanks {
        int line;
        int number;
        QString text;
    };
    struct Misread {
        int line;
        QString written; // what stands between "STR" and "="
        int number;      // the text it changes
    };
    QList<Ignored> ignored;
    // Lines that change another text than they seem to: "STR19= x" changes text 1, as the
    // character before "=" never belongs to the number.
    QList<Misread> misread;
    QList<int> leftInEnglish;
    QList<Blanks> blanksDiffer;
    bool clean() const {
        return ignored.isEmpty() && misread.isEmpty() && leftInEnglish.isEmpty() &&
               blanksDiffer.isEmpty();
    }
};
LangFileCheck checkLangFileText(QStringView text, const QList<int>& shownNumbers);

// Applies the language file at `path`; a file that cannot be read (not a regular file, or one
// too large to be a language file) changes nothing and gives its error.
Status Read_Lang_File(LangStrings& table, const QString& path);

} // namespace velmarix
