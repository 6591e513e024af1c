// The image inspector on any bytes.
#include "FuzzInput.h"
#include "image/ImageInspect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmarix::ImageReport report =
        velmarix::inspectImage(velmarix::fuzz::bytesOf(data, size));
    // The name must stay within 16 bytes for any input, whatever its length; a longer one traps.
    if (report.stationName.size() > 16)
        __builtin_trap();
    return 0;
}
