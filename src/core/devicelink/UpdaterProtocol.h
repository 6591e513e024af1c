#pragma once

#include "common/BuildSettings.h"
#include "devicelink/UpdaterCall.h"

#include <array>

// What the configurator's call, the updater and the simulator agree on: the updater's
// parameters in their order and the four flag tokens. The port and the file names are the
// product's (BuildSettings).
namespace velmarix::updater_protocol {

// The parameters, in order: ADDRESS PORT FW|NO FR|NO PW|NO PR|NO FIRMWARE-FILE IMAGE-FILE.
enum Parameter : int {
    Address,
    Port,
    FirstFlag, // the four flags follow in the order of `Flags`
    FirmwareFile = FirstFlag + 4,
    ImageFile,
    ParameterCount
};

struct Flag {
    bool UpdateOptions::*option;
    const char* token; // when set; `Unset` when not
};

inline constexpr std::array<Flag, 4> Flags = {{
    {&UpdateOptions::firmware, "FW"},
    {&UpdateOptions::readFirmware, "FR"},
    {&UpdateOptions::project, "PW"},
    {&UpdateOptions::readProject, "PR"},
}};

inline constexpr const char* Unset = "NO";

inline constexpr const char* Synopsis =
    "ADDRESS PORT FW|NO FR|NO PW|NO PR|NO FIRMWARE-FILE IMAGE-FILE";

} // namespace velmarix::updater_protocol
