#pragma once

#include <array>
#include <cstdint>

// Product settings of this build: the model's identity and what the maker chooses for it.
namespace velmarix::build {

inline constexpr const char* SW_Code = "KT40853";
inline constexpr const char* SW_Desc = "PROFIBUS slave / SNMP Agent - Converter";
inline constexpr const char* Caption_Main =
    "Ovrelta - Velmarix KT40853 - PROFIBUS slave / SNMP Agent ";
inline constexpr const char* Order_Code = "KH40853";
inline constexpr const char* Vendor_Name = "Ovrelta";
inline constexpr const char* Document_Code = "KM40853";
inline constexpr const char* Version_Text = "1.000";

// The maker's web site (home page and download page) and update server.
inline constexpr const char* Maker_Web_Host = "ovrelta.example";
inline constexpr const char* Update_Server_Host = "ovrelta.example";

// PROFIBUS ident number written into the GSD file.
inline constexpr std::uint16_t Profibus_Ident_Number = 0x4853;

// The maker's address block of the GSD banner: company, three postal lines, phone, fax, e-mail.
inline constexpr std::array<const char*, 7> Gsd_Address_Block = {
    "Ovrelta S.r.l.",        "Via dell'Esempio 12",   "00100 Esempiopoli (EX)",      "Italy",
    "Tel.: +39 000 0000000", "Fax : +39 000 0000001", "E-mail: info@ovrelta.example"};

// The updater program beside the configurator, the file in MASTER handed to it, the image's
// name on disk and on the converter, and the converter's TFTP port.
#ifdef _WIN32
inline constexpr const char* Updater_File_Name = "TCP_40853_Update.exe";
#else
inline constexpr const char* Updater_File_Name = "TCP_40853_Update";
#endif
inline constexpr const char* Updater_Sim_File = "sim40853.sim";
inline constexpr const char* Device_Image_File = "bank.bin";
inline constexpr std::uint16_t Updater_Port = 2007;

} // namespace velmarix::build
