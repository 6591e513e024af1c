// Velmarix.xml: parsing, the five values and the notice.
#include "FuzzInput.h"
#include "appsettings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmarix::AppSettingsRead read =
        velmarix::parseAppSettings(velmarix::fuzz::bytesOf(data, size));
    (void)read.notice();
    // What was read must write back and read back the same.
    const velmarix::AppSettingsRead again =
        velmarix::parseAppSettings(velmarix::serializeAppSettings(read.settings));
    if (!again.status.ok() || again.settings.Last_IP != read.settings.Last_IP ||
        again.settings.Project_Name != read.settings.Project_Name)
        __builtin_trap();
    return 0;
}
