#pragma once

#include <array>

namespace velmarix {

// The numbers of the texts this configurator's windows and messages show; a translation of
// these is a complete one.
inline constexpr std::array kShownTextNumbers = {
    0,   1,   2,   3,   4,   9,   10,  11,  12,  13,  14,  16,  17,  18,  19,  20,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,
    55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,
    72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  89,
    90,  91,  109, 110, 111, 112, 113, 149, 150, 172, 173, 174, 187, 335, 336, 863, 864,
    865, 866, 867, 868, 869, 870, 871, 872, 873, 874, 875, 876,
};

} // namespace velmarix
