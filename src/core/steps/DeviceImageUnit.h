#pragma once

#include "common/Status.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

// The device image unit of step 4: the record, the image buffer and its length, as one owner.
class DeviceImage {
public:
    // Reset, load from `fileParGen`, fill. A `ParGen.xml` that is not well-formed is an error
    // and leaves the image as it was.
    Status Make_Bin(const QString& fileParGen);
    // Replaces `projectDir`/bin/bank.bin with the image; says whether and why not it could.
    Status Save_Bin(const QString& projectDir) const;
    Status saveTo(const QString& path) const;

    QByteArray image() const { return Image_Buffer.left(Image_Length); }
    const ConfigRecord& record() const { return Config_Record; }

private:
    ConfigRecord Config_Record;
    QByteArray Image_Buffer;
    int Image_Length = 0;
};

} // namespace velmarix
