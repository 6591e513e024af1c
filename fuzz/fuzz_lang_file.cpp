// The language-file reader: decoding by byte-order mark and every line rule, and the check a
// translator runs, which must agree with it.
#include "FuzzInput.h"
#include "localisation/LangFile.h"
#include "localisation/ShownTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = velmarix::decodeLangFileText(velmarix::fuzz::bytesOf(data, size));
    velmarix::LangStrings table;
    table.Load_Default_Lang();
    velmarix::applyLangFileText(table, text);
    velmarix::LangStrings builtin;
    builtin.Load_Default_Lang();

    // The file read line by line on its own: each number holds the text of its last line that
    // applies, every other number its built-in text.
    velmarix::LangStrings expected = builtin;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& line : lines.split(u'\n')) {
        const velmarix::LangLine read = velmarix::readLangLine(line);
        if (read.verdict == velmarix::LangLine::Applies)
            expected.setText(read.number, read.text);
    }
    if (table.all() != expected.all())
        __builtin_trap();

    // A text the check calls untranslated is the built-in one after reading.
    const QList<int> shown = velmarix::shownTextNumbers();
    for (int number : velmarix::checkLangFileText(text, shown).leftInEnglish)
        if (table.text(number) != builtin.text(number))
            __builtin_trap();
    return 0;
}
