#pragma once

#include <QStringView>

namespace velmarix {

// Removes the characters with codes up to 32 (blanks and control characters) from both ends.
inline QStringView trimControl(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 32)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 32)
        --end;
    return s.sliced(begin, end - begin);
}

} // namespace velmarix
