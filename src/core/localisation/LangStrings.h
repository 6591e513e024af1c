#pragma once

#include "common/Status.h"

#include <QString>
#include <QStringList>

namespace velmarix {

// Number of entries of the string table; text numbers in language files must stay below it.
inline constexpr int Num_Lang_Strings = 950;

// The indexed table of user-interface texts. Text n is entry n.
class LangStrings {
public:
    // Empties the table and fills it with the 950 built-in English texts.
    void Load_Default_Lang();

    int size() const { return static_cast<int>(texts_.size()); }
    // Text n; an empty text for a number outside the table.
    QString text(int n) const { return n >= 0 && n < texts_.size() ? texts_[n] : QString(); }
    void setText(int n, const QString& value) { texts_[n] = value; }
    const QStringList& all() const { return texts_; }

private:
    QStringList texts_;
};

// Built-in text n in English; empty for a number the table leaves out.
QString builtinText(int n);

// What to show for a failure: the text of a refusal in the table's language, or the system's
// message as it stands. Empty for success.
inline QString messageOf(const Status& status, const LangStrings& texts) {
    if (const std::optional<int> number = status.textNumber())
        return texts.text(*number);
    return status.error();
}

} // namespace velmarix
