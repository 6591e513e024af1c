// The flag's header check on any bytes: a size is only ever declared by a BMP header, and a
// picture let through to the decoder is never larger than a flag may be.
#include "FuzzInput.h"
#include "localisation/FlagPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = velmarix::fuzz::bytesOf(data, size);
    const std::optional<QSize> declared = velmarix::bmpPictureSize(bytes);
    if (declared && (!bytes.startsWith("BM") || declared->isEmpty()))
        __builtin_trap();
    const bool small = declared && declared->width() <= velmarix::MaxFlagSide &&
                       declared->height() <= velmarix::MaxFlagSide;
    if (velmarix::isFlagPicture(bytes) != small)
        __builtin_trap();
    return 0;
}
