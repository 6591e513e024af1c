// The address rules on any text: Valid_IP, and the ping's dotted-decimal reading and host-name
// check.
#include "FuzzInput.h"
#include "common/Ipv4Text.h"
#include "common/ParseInt.h"
#include "devicelink/PingAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = velmarix::fuzz::textOf(data, size);
    QString a, b, c, d;
    if (velmarix::Valid_IP(text, a, b, c, d)) {
        for (const QString& part : {a, b, c, d}) {
            const int value = velmarix::Parse_Int_Def(part, 1000);
            if (value < 0 || value > 255)
                __builtin_trap();
        }
    }
    // An address read from the text reads back the same from its usual form, and never
    // counts as a host name to ask a resolver about.
    if (const std::optional<std::uint32_t> address = velmarix::dottedDecimalAddress(text)) {
        const QString usual = velmarix::dottedText(*address);
        if (velmarix::dottedDecimalAddress(usual) != address || velmarix::isHostName(usual))
            __builtin_trap();
    }
    return 0;
}
