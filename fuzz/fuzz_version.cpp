// Conv_Version and the update decision on any reply of the update server.
#include "FuzzInput.h"
#include "versioncheck/VersionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString reply = velmarix::fuzz::textOf(data, size);
    const int version = velmarix::Conv_Version(reply);
    if (version < -1 || version > 9999)
        __builtin_trap();
    (void)velmarix::replyOffersNewerVersion(reply);
    return 0;
}
