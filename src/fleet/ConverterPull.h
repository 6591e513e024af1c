#pragma once

#include "common/Status.h"
#include "fleet/ConverterProbe.h"
#include "plant/ConverterImage.h"

#include <QString>
#include <cstdint>
#include <stop_token>

namespace velmarix::fleet {

// What pulling a converter's configuration came to.
struct ConverterPull {
    Status made = Status::success(); // or why nothing was made
    Probe probe;                     // what the read found
    PulledConfiguration pulled;      // what the converter's image gave, when it was read
    bool refusedForFields = false;   // refused only for fields a configuration cannot give back
};

// Reads the converter's image at `address` and makes the configuration folder `projectDir` from
// it (ParGen.xml from its settings, bin/bank.bin with exactly the bytes read, both or neither).
// Nothing is made from a station name with a control character, nor, unless
// `takeFieldsNotRebuilt`, from an image whose other fields a configuration cannot give back.
// With `recorder`, the configuration is recorded in the history before it is made, and nothing is
// made when it cannot be.
struct WriteRecorder;
ConverterPull pullConverter(std::uint32_t address, const QString& projectDir,
                            bool takeFieldsNotRebuilt, std::stop_token stop = {},
                            const WriteRecorder* recorder = nullptr);

} // namespace velmarix::fleet
