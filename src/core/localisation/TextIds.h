/*
 * Names entries of the string table, so that code can ask LangStrings::text for a name in place of
 * a bare number. Each value is the n of the STRn line that translates the entry, so renumbering
 * one here would pair its name with another text in every language file.
 */
#pragma once

// Numbers of the string-table entries that code addresses by name: one enum, so every number has
// one home. Unscoped, so that the numbered series (Step1 + i, ErrorIp1 + i) stay arithmetic.
namespace velmarix::text {

// With the numbered series spelled out, these are exactly the numbers in kShownTextNumbers,
// against which a translation counts as complete; a new shown text belongs in both.
enum Id : int {
    Begin = 0,
    Step1 = 1, // Step 1..4 are 1..4
    NoConfiguration = 9,
    UseStep1 = 10,
    OpenedConfiguration = 11,
    HintInformation = 12,
    HintOptions = 13,
    HintClose = 14,
    NewVersionLink = 16,
    NewConfiguration = 17,
    OpenConfiguration = 18,
    SetCommunication = 19,
    UpdateDevice = 20,
    ProfibusGsd = 37,

    NewProjectCaption = 38,
    NewProjectTitle = 39,
    NewProjectLabel = 40,
    NewProjectOk = 41,
    NewProjectCancel = 42,
    NameNotValid = 43,
    NameExists = 44,
    NameEmpty = 45,

    OpenConfCaption = 46,
    OpenConfTitle = 47,
    OpenConfLabel = 48,
    OpenConfOk = 49,
    OpenConfCancel = 50,

    OptionsCaption = 51,
    OptionsTitle = 52,
    OptionsLanguageTab = 53,
    OptionsConnectionTab = 54,
    SelectedLanguage = 55,
    PageWord = 56,
    PageOf = 57,
    PagePrevious = 58,
    PageNext = 59,
    EnableInternet = 60,
    CheckUpdateAtStart = 61,
    CheckUpdateNow = 62,
    OptionsOk = 63,
    OptionsCancel = 64,
    NewVersionAvailable = 65,
    NoUpdateAvailable = 66,
    AskLanguageFrom = 67,
    AskLanguageTo = 68,
    AskLanguageEnd = 69,

    BootCaption = 70,
    BootIpAddress = 71,
    BootCheckConnection = 72,
    BootPing = 73,
    BootCancel = 74,
    BootNext = 75,
    BootOptions = 76,
    BootFirmware = 77,
    BootReadFirmware = 78,
    BootProject = 79,
    BootReadProject = 80,
    BootExecute = 81,
    DeviceFound = 82,
    DeviceNotFound = 83,
    CheckIpAddress = 84,
    DeviceNotInNetwork = 85,

    ParGenCaption = 86,
    ParGenTitle = 87,
    ParGenIpAddress = 89,
    ParGenSubnetMask = 90,
    ParGenGateway = 91,
    ParGenProfibusGroup = 109,
    ParGenIdDevice = 110,
    ParGenBaudrate = 111,
    ParGenBytesIn = 112,
    ParGenBytesOut = 113,
    ParGenOk = 149,
    ParGenCancel = 150,
    ErrorSlaveId = 172,
    ErrorBytesIn = 173,
    ErrorBytesOut = 174,
    ExitWithoutSaving = 187,
    ParGenSnmpGroup = 863,
    ParGenStationName = 864,
    // Each of these series takes four numbers without a gap: ErrorIp1 + 3 is 868 and ErrorMask1
    // follows at 869. EnteredFields.cpp adds the octet index and later searches by the sum, so the
    // ranges must not overlap.
    ErrorIp1 = 865,      // 865..868 IP octets 1..4
    ErrorMask1 = 869,    // 869..872 mask octets 1..4
    ErrorGateway1 = 873, // 873..876 gateway octets 1..4

    GsdOverwrite = 335,
    GsdNeedsParGen = 336,
};

} // namespace velmarix::text
