#pragma once

namespace velmarix {

// What the GSD generator counts when a byte count is missing or not a number.
inline constexpr int GsdDefaultLength = 0;

// The GSD file's two lengths, seen from the PROFIBUS master: the converter's "Number Byte Out"
// is the master's input, its "Number Byte IN" the master's output.
struct GsdLengths {
    int inputLength = GsdDefaultLength;
    int outputLength = GsdDefaultLength;
};

} // namespace velmarix
