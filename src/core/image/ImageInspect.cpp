#include "image/ImageInspect.h"

#include "image/DeviceImage.h"

namespace velmarix {

namespace {

std::vector<ImageField> buildLayout() {
    std::vector<ImageField> layout;
    int offset = 0;
    auto add = [&](const QString& name, int length, bool settable = false) {
        layout.push_back(ImageField{name, offset, length, settable});
        offset += length;
    };
    auto series = [&](char group, int first, int last, int length) {
        for (int n = first; n <= last; ++n)
            add(QStringLiteral("Field_%1%2").arg(QChar(group)).arg(n), length);
    };
    series('A', 1, 4, 4);
    series('A', 5, 6, 2);
    series('A', 7, 11, 4);
    add(QStringLiteral("IP_Address"), 4, true);
    add(QStringLiteral("Subnet_Mask"), 4, true);
    add(QStringLiteral("Gateway"), 4, true);
    series('B', 1, 4, 2);
    series('B', 5, 5, 4);
    series('B', 6, 7, 2);
    series('B', 8, 10, 4);
    add(QStringLiteral("Station_Name"), 16, true);
    series('C', 1, 4, 1);
    series('C', 5, 5, 4);
    series('C', 6, 7, 2);
    series('C', 8, 9, 4);
    add(QStringLiteral("Bytes_Out"), 4, true);
    add(QStringLiteral("Bytes_In"), 4, true);
    series('C', 10, 10, 4);
    series('C', 11, 11, 1);
    add(QStringLiteral("Slave_ID"), 1, true);
    series('C', 12, 13, 1);
    series('D', 1, 31, 4);
    series('E', 1, 4, 1);
    series('E', 5, 15, 4);
    series('F', 1, 3, 4);
    series('F', 4, 5, 2);
    series('F', 6, 6, 4);
    add(QStringLiteral("Field_G"), 28);
    series('H', 1, 16, 4);
    add(QStringLiteral("Field_J"), 20);
    add(QStringLiteral("zero fill"), 1476);
    add(QStringLiteral("Field_K"), 128);
    add(QStringLiteral("Field_L"), 4);
    add(QStringLiteral("Image_Checksum"), 4);
    return layout;
}

std::uint32_t readU32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

std::array<std::uint8_t, 4> readOctets(const QByteArray& b, int at) {
    std::array<std::uint8_t, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(b[at + i]);
    return out;
}

int offsetOf(const char* name) {
    for (const ImageField& field : imageLayout())
        if (field.name == QLatin1String(name))
            return field.offset;
    Q_UNREACHABLE();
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

    report.storedChecksum = readU32(image, Image_Checksum_Offset);
    report.checksumOk = report.storedChecksum == report.computedChecksum;
    report.ipAddress = readOctets(image, offsetOf("IP_Address"));
    report.subnetMask = readOctets(image, offsetOf("Subnet_Mask"));
    report.gateway = readOctets(image, offsetOf("Gateway"));
    const QByteArray name = image.mid(offsetOf("Station_Name"), 16);
    report.stationName = name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
    report.bytesOut = static_cast<std::int32_t>(readU32(image, offsetOf("Bytes_Out")));
    report.bytesIn = static_cast<std::int32_t>(readU32(image, offsetOf("Bytes_In")));
    report.slaveId = static_cast<std::uint8_t>(image[offsetOf("Slave_ID")]);

    ConfigRecord reset;
    Reset_Config(reset);
    QByteArray resetImage;
    Fill_Image(reset, resetImage, 0);
    for (const ImageField& field : imageLayout()) {
        if (field.settable || field.name == QLatin1String("Image_Checksum"))
            continue;
        if (image.mid(field.offset, field.length) != resetImage.mid(field.offset, field.length))
            report.changedFixedFields << field.name;
    }
    return report;
}

} // namespace velmarix
