#pragma once

#include "image/ConfigRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

// The 2048-byte image, described once: every field of the record in image order, with its name
// and its size. The writer, the reader and the inspector walk this list; the compile-time check
// below holds it to the checksum's place.
namespace velmarix::layout {

inline constexpr std::size_t Image_Size = 2048;
inline constexpr std::size_t Image_Checksum_Offset = 2044;

// One member stored whole: numbers little-endian, arrays element 0 first.
template <typename T> struct Whole {
    const char* name;
    T ConfigRecord::*member;
    bool settable = false; // one of the seven fields the user sets
};

// An array member whose elements are fields of their own, named prefix + number.
template <typename T, std::size_t N> struct Series {
    const char* prefix;
    int first;
    std::array<T, N> ConfigRecord::*member;
};

// Spelled out for compilers without deduction for aggregates (clang before 17).
template <typename T> Whole(const char*, T ConfigRecord::*) -> Whole<T>;
template <typename T> Whole(const char*, T ConfigRecord::*, bool) -> Whole<T>;
template <typename T, std::size_t N>
Series(const char*, int, std::array<T, N> ConfigRecord::*) -> Series<T, N>;

// Bytes that belong to no field and are always zero.
struct Fill {
    const char* name;
    std::size_t size;
};

template <typename T> constexpr std::size_t byteSize() {
    if constexpr (std::is_integral_v<T>)
        return sizeof(T);
    else
        return std::tuple_size_v<T> * byteSize<typename T::value_type>();
}

template <typename T> constexpr std::size_t sizeOf(const Whole<T>&) {
    return byteSize<T>();
}
template <typename T, std::size_t N> constexpr std::size_t sizeOf(const Series<T, N>&) {
    return N * byteSize<T>();
}
constexpr std::size_t sizeOf(const Fill& fill) {
    return fill.size;
}
template <typename T, std::size_t N> constexpr std::size_t elementsOf(const Series<T, N>&) {
    return N;
}

inline constexpr auto Fields = std::make_tuple(
    Whole{"Field_A1", &ConfigRecord::Field_A1}, Whole{"Field_A2", &ConfigRecord::Field_A2},
    Whole{"Field_A3", &ConfigRecord::Field_A3}, Whole{"Field_A4", &ConfigRecord::Field_A4},
    Whole{"Field_A5", &ConfigRecord::Field_A5}, Whole{"Field_A6", &ConfigRecord::Field_A6},
    Series{"Field_A", 7, &ConfigRecord::Field_A7_A11},
    Whole{"IP_Address", &ConfigRecord::IP_Address, true},
    Whole{"Subnet_Mask", &ConfigRecord::Subnet_Mask, true},
    Whole{"Gateway", &ConfigRecord::Gateway, true}, Whole{"Field_B1", &ConfigRecord::Field_B1},
    Whole{"Field_B2", &ConfigRecord::Field_B2}, Whole{"Field_B3", &ConfigRecord::Field_B3},
    Whole{"Field_B4", &ConfigRecord::Field_B4}, Whole{"Field_B5", &ConfigRecord::Field_B5},
    Whole{"Field_B6", &ConfigRecord::Field_B6}, Whole{"Field_B7", &ConfigRecord::Field_B7},
    Series{"Field_B", 8, &ConfigRecord::Field_B8_B10},
    Whole{"Station_Name", &ConfigRecord::Station_Name, true},
    Series{"Field_C", 1, &ConfigRecord::Field_C1_C4}, Whole{"Field_C5", &ConfigRecord::Field_C5},
    Whole{"Field_C6", &ConfigRecord::Field_C6}, Whole{"Field_C7", &ConfigRecord::Field_C7},
    Whole{"Field_C8", &ConfigRecord::Field_C8}, Whole{"Field_C9", &ConfigRecord::Field_C9},
    Whole{"Bytes_Out", &ConfigRecord::Bytes_Out, true},
    Whole{"Bytes_In", &ConfigRecord::Bytes_In, true}, Whole{"Field_C10", &ConfigRecord::Field_C10},
    Whole{"Field_C11", &ConfigRecord::Field_C11}, Whole{"Slave_ID", &ConfigRecord::Slave_ID, true},
    Whole{"Field_C12", &ConfigRecord::Field_C12}, Whole{"Field_C13", &ConfigRecord::Field_C13},
    Series{"Field_D", 1, &ConfigRecord::Field_D1_D31},
    Series{"Field_E", 1, &ConfigRecord::Field_E1_E4},
    Series{"Field_E", 5, &ConfigRecord::Field_E5_E15}, Whole{"Field_F1", &ConfigRecord::Field_F1},
    Whole{"Field_F2", &ConfigRecord::Field_F2}, Whole{"Field_F3", &ConfigRecord::Field_F3},
    Whole{"Field_F4", &ConfigRecord::Field_F4}, Whole{"Field_F5", &ConfigRecord::Field_F5},
    Whole{"Field_F6", &ConfigRecord::Field_F6}, Whole{"Field_G", &ConfigRecord::Field_G},
    Series{"Field_H", 1, &ConfigRecord::Field_H1_H16}, Whole{"Field_J", &ConfigRecord::Field_J},
    Fill{"zero fill", 1476}, Whole{"Field_K", &ConfigRecord::Field_K},
    Whole{"Field_L", &ConfigRecord::Field_L});

// Calls `visit` with each field description in image order.
template <typename Visitor> constexpr void forEachField(Visitor&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, Fields);
}

constexpr std::size_t fieldsSize() {
    std::size_t total = 0;
    forEachField([&](const auto& field) { total += sizeOf(field); });
    return total;
}

static_assert(fieldsSize() == Image_Checksum_Offset,
              "the fields must fill the image up to its checksum");

} // namespace velmarix::layout
