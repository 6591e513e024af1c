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
    if (table.size() != velmarix::Num_Lang_Strings)
        __builtin_trap();
    // A text the check calls untranslated is the built-in one after reading.
    const QList<int> shown(velmarix::kShownTextNumbers.begin(), velmarix::kShownTextNumbers.end());
    velmarix::LangStrings builtin;
    builtin.Load_Default_Lang();
    for (int number : velmarix::checkLangFileText(text, shown).leftInEnglish)
        if (table.text(number) != builtin.text(number))
            __builtin_trap();
    return 0;
}
