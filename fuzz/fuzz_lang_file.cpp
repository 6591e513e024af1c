// The language-file reader: decoding by byte-order mark and every line rule.
#include "FuzzInput.h"
#include "localisation/LangFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmarix::LangStrings table;
    table.Load_Default_Lang();
    velmarix::applyLangFileText(table,
                                velmarix::decodeLangFileText(velmarix::fuzz::bytesOf(data, size)));
    if (table.size() != velmarix::Num_Lang_Strings)
        __builtin_trap();
    return 0;
}
