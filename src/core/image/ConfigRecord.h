#pragma once

#include <array>
#include <cstdint>

namespace velmarix {

// The converter's whole configuration, in image order. Seven fields take user values
// (IP_Address, Subnet_Mask, Gateway, Station_Name, Slave_ID, Bytes_Out, Bytes_In); the rest
// belong to functions of other models and always carry their reset values.
struct ConfigRecord {
    std::uint32_t Field_A1 = 0;
    std::uint32_t Field_A2 = 0;
    std::uint32_t Field_A3 = 0;
    std::uint32_t Field_A4 = 0;
    std::uint16_t Field_A5 = 0;
    std::uint16_t Field_A6 = 0;
    std::array<std::uint32_t, 5> Field_A7_A11{};
    std::array<std::uint8_t, 4> IP_Address{};
    std::array<std::uint8_t, 4> Subnet_Mask{};
    std::array<std::uint8_t, 4> Gateway{};
    std::uint16_t Field_B1 = 0;
    std::uint16_t Field_B2 = 0;
    std::uint16_t Field_B3 = 0;
    std::uint16_t Field_B4 = 0;
    std::uint32_t Field_B5 = 0;
    std::uint16_t Field_B6 = 0;
    std::uint16_t Field_B7 = 0;
    std::array<std::uint32_t, 3> Field_B8_B10{};
    std::array<std::uint8_t, 16> Station_Name{};
    std::array<std::uint8_t, 4> Field_C1_C4{};
    std::array<std::uint8_t, 4> Field_C5{};
    std::uint16_t Field_C6 = 0;
    std::uint16_t Field_C7 = 0;
    std::uint32_t Field_C8 = 0;
    std::uint32_t Field_C9 = 0;
    std::int32_t Bytes_Out = 0;
    std::int32_t Bytes_In = 0;
    std::uint32_t Field_C10 = 0;
    std::uint8_t Field_C11 = 0;
    std::uint8_t Slave_ID = 0;
    std::uint8_t Field_C12 = 0;
    std::uint8_t Field_C13 = 0;
    std::array<std::uint32_t, 31> Field_D1_D31{};
    std::array<std::uint8_t, 4> Field_E1_E4{};
    std::array<std::uint32_t, 11> Field_E5_E15{};
    std::array<std::uint8_t, 4> Field_F1{};
    std::array<std::uint8_t, 4> Field_F2{};
    std::array<std::uint8_t, 4> Field_F3{};
    std::uint16_t Field_F4 = 0;
    std::uint16_t Field_F5 = 0;
    std::uint32_t Field_F6 = 0;
    std::array<std::uint32_t, 7> Field_G{};
    std::array<std::uint32_t, 16> Field_H1_H16{};
    std::array<std::array<std::uint8_t, 4>, 5> Field_J{};
    std::array<std::uint8_t, 128> Field_K{};
    std::uint32_t Field_L = 0;
};

// Puts every field to its reset value.
void Reset_Config(ConfigRecord& record);

} // namespace velmarix
