#pragma once

#include <QString>

namespace velmarix {

// Outside text for a terminal or a log line: control characters (C0, DEL and C1) become "?", so
// a name or a line from a file cannot move the cursor, clear the screen or split a log line.
inline QString withControlsAsQuestionMarks(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = u'?';
    return text;
}

// At most `length` characters of an outside text for a message, controls as "?", and "..."
// where it was cut: a refusal quotes the field it refuses, never a whole file of it.
inline QString shortExcerpt(const QString& text, qsizetype length = 40) {
    const QString shown = withControlsAsQuestionMarks(text.left(length));
    return text.size() > length ? shown + QStringLiteral("...") : shown;
}

} // namespace velmarix
