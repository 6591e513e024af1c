/*
 * Turns the bytes of a language file into changes to a string table. decodeLangFileText picks the
 * encoding and yields one string, forEachLine cuts it into numbered lines, and readLangLine judges
 * a line without touching a table. Two callers share that judgement: applyLangFileText stores the
 * texts that apply, while checkLangFileText only reports, so the report follows the same rules as
 * the loading. Read_Lang_File chains reading, decoding and applying for a path.
 */
#include "localisation/LangFile.h"

#include "common/RegularFile.h"
#include "common/TextTrim.h"

#include <QStringDecoder>

#include <array>

namespace velmarix {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep their C1 code points.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWindows1252(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Only 0x80..0x9F needs the table: byte 0x80 takes entry 0, the euro sign U+20AC.
        // Elsewhere byte and code point are equal, as in 0xE9 for U+00E9.
        dst[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    // The mark was taken off already; a second one is text like any other.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless |
                                         QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// A decimal integer with an optional sign, as the number field of a line.
bool parseTextNumber(QStringView field, int& number) {
    qsizetype i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) {
        negative = field[i] == u'-';
        ++i;
    }
    if (i >= field.size())
        return false;
    long long value = 0;
    for (; i < field.size(); ++i) {
        const char16_t c = field[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        // For 9999 the value goes 9, 99, 950, 950, so an OutOfRange line reports 950 (or -950),
        // not the number written.
        if (value > Num_Lang_Strings)
            value = Num_Lang_Strings; // out of range either way; stop growing
    }
    number = static_cast<int>(negative ? -value : value);
    return true;
}

} // namespace

bool beginsWithBlank(QStringView text) {
    return !text.isEmpty() && text.front().unicode() <= 32;
}

bool endsWithBlank(QStringView text) {
    return !text.isEmpty() && text.back().unicode() <= 32;
}

QString framedLangText(const QString& text) {
    if (!beginsWithBlank(text) && !endsWithBlank(text))
        return text;
    return QChar(LangTextFrame) + text + QChar(LangTextFrame);
}

LangLine readLangLine(QStringView rawLine) {
    const QStringView line = trimControl(rawLine);
    if (!line.startsWith(u"STR"))
        return {LangLine::NoStr, -1, {}};
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {LangLine::NoEquals, -1, {}};
    // The field runs from the fourth character to two before "=": the character just before
    // "=" never belongs to it.
    const qsizetype fieldLength = eq - 4;
    // In "STR12 = x" the "=" is at index 6, so two characters from index 3 give 12. "STR5=x"
    // leaves length 0 and "STR=x" leaves -1; both are refused before sliced() is called.
    int number = 0;
    if (fieldLength <= 0 || !parseTextNumber(trimControl(line.sliced(3, fieldLength)), number))
        return {LangLine::NotANumber, -1, {}};
    if (number < 0 || number >= Num_Lang_Strings)
        return {LangLine::OutOfRange, number, {}};

    QStringView text = trimControl(line.sliced(eq + 1));
    if (text.isEmpty())
        return {LangLine::EmptyText, number, {}};
    const qsizetype remark = text.indexOf(u"/#/");
    if (remark >= 0) {
        text = trimControl(text.first(remark));
        if (text.isEmpty())
            return {LangLine::EmptyText, number, {}}; // only a remark: the entry stays as it is
    }
    // "¶ Hi ¶" becomes " Hi ": trimming is over by now, so the inner blanks stay. Anything after
    // the closing pilcrow is dropped, and "¶¶" applies an empty text, which a line without
    // pilcrows cannot do.
    if (text.startsWith(QChar(LangTextFrame)))
        text = text.sliced(1);
    const qsizetype pilcrow = text.indexOf(QChar(LangTextFrame));
    if (pilcrow >= 0)
        text = text.first(pilcrow);
    return {LangLine::Applies, number, text.toString()};
}

namespace {

// Calls `take` with each line of a decoded file and its number from 1; lines end at CR LF, LF
// or CR.
template <typename Take> void forEachLine(QStringView text, Take take) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    int lineNumber = 1;
    // With <= a text ending in a line break still yields a last empty line, and an empty text
    // yields one empty line; readLangLine gives NoStr for both.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        take(lineNumber++, text.sliced(start, end - start));
        if (end >= n)
            break;
        start = end + ((text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ? 2 : 1);
    }
}

} // namespace

QString decodeLangFileText(const QByteArray& bytes) {
    QString text;
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        text = decodeWith(QStringConverter::Utf8, view.sliced(3));
    else if (view.startsWith("\xFF\xFE"))
        text = decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    else if (view.startsWith("\xFE\xFF"))
        text = decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    else
        text = decodeWindows1252(bytes.constData(), bytes.size());

    // Searched after decoding, because UTF-16 bytes hold zeros inside ordinary characters, such as
    // 41 00 for "A" in little-endian order.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void applyLangFileText(LangStrings& table, QStringView text) {
    forEachLine(text, [&table](int, QStringView line) {
        const LangLine read = readLangLine(line);
        // setText does not check its index: Applies guarantees 0..949, and the table must already
        // be filled, as loadLanguage does with Load_Default_Lang. When a number occurs twice, the
        // later line wins.
        if (read.verdict == LangLine::Applies)
            table.setText(read.number, read.text);
    });
}

LangFileCheck checkLangFileText(QStringView text, const QList<int>& shownNumbers) {
    LangFileCheck check;
    LangStrings english;
    english.Load_Default_Lang();
    QList<bool> named(Num_Lang_Strings, false);
    forEachLine(text, [&](int lineNumber, QStringView line) {
        const LangLine read = readLangLine(line);
        const QStringView trimmed = trimControl(line);
        // Blank lines and remark lines are meant to be passed over.
        const bool meant = trimmed.isEmpty() || trimmed.startsWith(u"/#/");
        if (read.verdict != LangLine::Applies) {
            if (!(read.verdict == LangLine::NoStr && meant))
                check.ignored.append({lineNumber, read.verdict, line.toString()});
            return;
        }
        named[read.number] = true;
        const QStringView written = trimControl(trimmed.sliced(3, trimmed.indexOf(u'=') - 3));
        // "007" differs from "7" as text but equals it through toInt(), so it is not reported,
        // while "19" read as 1 fails both comparisons.
        if (written != QString::number(read.number) &&
            written.toInt() != read.number) // leading zeros are fine
            check.misread.append({lineNumber, written.toString(), read.number});
        // text() returns by value; binding it to a const reference keeps that string alive until
        // the lambda returns.
        const QString& reference = english.text(read.number);
        if (beginsWithBlank(read.text) != beginsWithBlank(reference) ||
            endsWithBlank(read.text) != endsWithBlank(reference))
            check.blanksDiffer.append({lineNumber, read.number, read.text});
    });
    // Each shown number indexes `named` directly, so it must lie in 0..949.
    for (int number : shownNumbers)
        if (!named[number])
            check.leftInEnglish.append(number);
    return check;
}

Status Read_Lang_File(LangStrings& table, const QString& path) {
    QByteArray bytes;
    // A failed read returns before the table is touched. After a good one, entries the file does
    // not name keep their present texts, so the defaults have to be loaded before this call, not
    // after it.
    if (const Status read = readRegularFile(path, MaxLangFileBytes, bytes); !read.ok())
        return read;
    applyLangFileText(table, decodeLangFileText(bytes));
    return Status::success();
}

} // namespace velmarix
