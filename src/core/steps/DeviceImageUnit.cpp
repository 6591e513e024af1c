/*
 * Builds the device image in memory and writes it to disk on request; Make_Bin has to succeed
 * before there is an image to save.
 */
#include "steps/DeviceImageUnit.h"

#include "common/AtomicFile.h"
#include "pargen/ParGenRecord.h"

namespace velmarix {

Status DeviceImage::Make_Bin(const QString& fileParGen) {
    // Loading into a local record keeps the members untouched when Load_Config fails.
    ConfigRecord record;
    Reset_Config(record);
    if (const Status loaded = Load_Config(record, fileParGen); !loaded.ok())
        return loaded;
    Config_Record = record;
    Fill_Image(Config_Record, Image_Buffer, 0);
    Image_Length = Image_Size;
    return Status::success();
}

Status DeviceImage::Save_Bin(const QString& projectDir) const {
    return saveTo(bankBinPath(projectDir));
}

Status DeviceImage::saveTo(const QString& path) const {
    return writeFileAtomically(path, image());
}

} // namespace velmarix
