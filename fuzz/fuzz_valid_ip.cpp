// Valid_IP on any text.
#include "FuzzInput.h"
#include "common/ParseInt.h"
#include "update/UpdaterCall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString a, b, c, d;
    if (velmarix::Valid_IP(velmarix::fuzz::textOf(data, size), a, b, c, d)) {
        for (const QString& part : {a, b, c, d}) {
            const int value = velmarix::Parse_Int_Def(part, 1000);
            if (value < 0 || value > 255)
                __builtin_trap();
        }
    }
    return 0;
}
