/*
 * Describes an image: which bytes belong to which field, whether length and checksum hold, the
 * user's values, and which fixed fields differ from their reset values. The field table is derived
 * from the same layout walk that writes the image, so its offsets follow the written order.
 * inspectImage stops early on a wrong length, leaving the rest of the report at its defaults,
 * since the later steps read at fixed offsets.
 */
#include "image/ImageInspect.h"

#include "image/DeviceImage.h"

namespace velmarix {

namespace {

std::vector<ImageField> buildLayout() {
    std::vector<ImageField> fields;
    int offset = 0;
    auto add = [&](const QString& name, std::size_t length, bool settable) {
        fields.push_back(ImageField{name, offset, static_cast<int>(length), settable});
        // Offsets are the running sum of lengths, so fields have to be added in image order.
        offset += static_cast<int>(length);
    };
    layout::forEachField([&](const auto& field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, layout::Fill>) {
            add(QString::fromLatin1(field.name), field.size, false);
        } else if constexpr (requires { field.prefix; }) {
            // A series is split into one entry per element, so that a changed element is reported
            // by its own name.
            const std::size_t count = layout::elementsOf(field);
            for (std::size_t i = 0; i < count; ++i)
                add(QStringLiteral("%1%2")
                        .arg(QLatin1String(field.prefix))
                        .arg(field.first + int(i)),
                    sizeOf(field) / count, false);
        } else {
            add(QString::fromLatin1(field.name), sizeOf(field), field.settable);
        }
    });
    add(QStringLiteral("Image_Checksum"), 4, false);
    return fields;
}

} // namespace

const std::vector<ImageField>& imageLayout() {
    static const std::vector<ImageField> layout = buildLayout();
    return layout;
}

ImageReport inspectImage(const QByteArray& image) {
    ImageReport report;
    report.length = image.size();
    report.lengthOk = image.size() == Image_Size;
    report.computedChecksum = imageChecksum(image);
    if (!report.lengthOk)
        return report;

    report.storedChecksum = storedChecksum(image);
    report.checksumOk = report.storedChecksum == report.computedChecksum;
    const ConfigRecord record = recordOf(image);
    report.ipAddress = record.IP_Address;
    report.subnetMask = record.Subnet_Mask;
    report.gateway = record.Gateway;
    for (const std::uint8_t c : record.Station_Name) {
        // A name that fills all 16 bytes has no terminator; the loop then ends with the array.
        if (c == 0)
            break;
        report.stationName.append(static_cast<char>(c));
    }
    report.bytesOut = record.Bytes_Out;
    report.bytesIn = record.Bytes_In;
    report.slaveId = record.Slave_ID;

    ConfigRecord reset;
    Reset_Config(reset);
    // Comparing bytes with a freshly built reset image covers filler and fields alike without
    // decoding them.
    const QByteArray resetImage = imageOf(reset);
    for (const ImageField& field : imageLayout()) {
        // The checksum is skipped because it changes with the user's values.
        if (field.settable || field.name == QLatin1String("Image_Checksum"))
            continue;
        if (image.mid(field.offset, field.length) != resetImage.mid(field.offset, field.length))
            report.changedFixedFields << field.name;
    }
    return report;
}

} // namespace velmarix
