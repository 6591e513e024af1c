#pragma once

#include <QString>

namespace velmarix {

// A control character: C0, DEL or C1. None may reach a terminal or a log line as it is.
inline bool isControlCharacter(char16_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Outside text for a terminal or a log line: control characters become "?", so a name or a
// line from a file cannot move the cursor, clear the screen or split a log line.
inline QString withControlsAsQuestionMarks(QString text) {
    for (QChar& c : text)
        if (isControlCharacter(c.unicode()))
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
