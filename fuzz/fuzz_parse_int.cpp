// Parse_Int_Def: never the default's value by accident, never out of 32 bits.
#include "FuzzInput.h"
#include "common/ParseInt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = velmarix::fuzz::textOf(data, size);
    const int a = velmarix::Parse_Int_Def(text, -1);
    const int b = velmarix::Parse_Int_Def(text, 7);
    // A text is a number or it is not, whatever the default.
    if (a != b && !(a == -1 && b == 7))
        __builtin_trap();
    return 0;
}
