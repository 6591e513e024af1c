#pragma once

// Numbers of the string-table entries that code addresses by name.
namespace velmarix::text {

inline constexpr int Begin = 0;
inline constexpr int Step1 = 1; // Step 1..4 are 1..4
inline constexpr int NoConfiguration = 9;
inline constexpr int UseStep1 = 10;
inline constexpr int OpenedConfiguration = 11;
inline constexpr int HintInformation = 12;
inline constexpr int HintOptions = 13;
inline constexpr int HintClose = 14;
inline constexpr int NewVersionLink = 16;
inline constexpr int NewConfiguration = 17;
inline constexpr int OpenConfiguration = 18;
inline constexpr int SetCommunication = 19;
inline constexpr int UpdateDevice = 20;
inline constexpr int ProfibusGsd = 37;

inline constexpr int NewProjectCaption = 38;
inline constexpr int NewProjectTitle = 39;
inline constexpr int NewProjectLabel = 40;
inline constexpr int NewProjectOk = 41;
inline constexpr int NewProjectCancel = 42;
inline constexpr int NameNotValid = 43;
inline constexpr int NameExists = 44;
inline constexpr int NameEmpty = 45;

inline constexpr int OpenConfCaption = 46;
inline constexpr int OpenConfTitle = 47;
inline constexpr int OpenConfLabel = 48;
inline constexpr int OpenConfOk = 49;
inline constexpr int OpenConfCancel = 50;

inline constexpr int ParGenCaption = 86;
inline constexpr int ParGenTitle = 87;
inline constexpr int ParGenIpAddress = 89;
inline constexpr int ParGenSubnetMask = 90;
inline constexpr int ParGenGateway = 91;
inline constexpr int ParGenProfibusGroup = 109;
inline constexpr int ParGenIdDevice = 110;
inline constexpr int ParGenBaudrate = 111;
inline constexpr int ParGenBytesIn = 112;
inline constexpr int ParGenBytesOut = 113;
inline constexpr int ParGenOk = 149;
inline constexpr int ParGenCancel = 150;
inline constexpr int ErrorSlaveId = 172;
inline constexpr int ErrorBytesIn = 173;
inline constexpr int ErrorBytesOut = 174;
inline constexpr int ExitWithoutSaving = 187;
inline constexpr int ParGenSnmpGroup = 863;
inline constexpr int ParGenStationName = 864;
inline constexpr int ErrorIp1 = 865;      // 865..868 IP octets 1..4
inline constexpr int ErrorMask1 = 869;    // 869..872 mask octets 1..4
inline constexpr int ErrorGateway1 = 873; // 873..876 gateway octets 1..4

inline constexpr int GsdOverwrite = 335;
inline constexpr int GsdNeedsParGen = 336;

} // namespace velmarix::text
