/*
 * Converts between the dialog's fields and a converter's image, and compares images.
 * pullConfiguration decodes an image into fields, builds a new image from them through
 * imageOfFields, and lists the layout fields that this round trip did not give back.
 * differingImageFields compares raw bytes field by field, while userFieldDifferences compares the
 * decoded values as texts.
 */
#include "plant/ConverterImage.h"

#include "image/DeviceImage.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenRecord.h"

namespace velmarix {

QString dottedOctets(const std::array<std::uint8_t, 4>& octets) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octets[0])
        .arg(octets[1])
        .arg(octets[2])
        .arg(octets[3]);
}

bool hasGateway(const ImageReport& report) {
    return report.gateway != std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF};
}

QByteArray imageOfFields(const ParGenFields& fields) {
    ParGenDocument doc;
    ConfigRecord record;
    Reset_Config(record);
    // The fields pass through the XML text and its parser, so they are read by the same rules as a
    // file's. If the text does not parse, the image is that of the reset record.
    if (doc.parse(serializeParGen(fields)).ok())
        applyParGen(record, doc);
    return imageOf(record);
}

namespace {

std::array<QString, 4> octetTexts(const std::array<std::uint8_t, 4>& octets) {
    return {QString::number(octets[0]), QString::number(octets[1]), QString::number(octets[2]),
            QString::number(octets[3])};
}

} // namespace

PulledConfiguration pullConfiguration(const QByteArray& image) {
    const ImageReport report = inspectImage(image);
    PulledConfiguration pulled;
    // The defaults remain wherever the image gives no value, which is the case for the gateway's
    // octets when it names none.
    pulled.fields = parGenDefaultFields();
    ParGenFields& f = pulled.fields;
    f.ip = octetTexts(report.ipAddress);
    f.mask = octetTexts(report.subnetMask);
    f.gatewayEnabled = hasGateway(report);
    if (f.gatewayEnabled)
        f.gateway = octetTexts(report.gateway);
    f.stationName = QString::fromLatin1(report.stationName);
    f.slaveId = QString::number(report.slaveId);
    f.bytesIn = QString::number(report.bytesIn);
    f.bytesOut = QString::number(report.bytesOut);
    pulled.rebuilt = imageOfFields(f);
    // The station name's text may end before its field does, so bytes after that end show up here
    // as a difference in the field.
    pulled.fieldsNotRebuilt = differingImageFields(pulled.rebuilt, image);
    return pulled;
}

QStringList differingImageFields(const QByteArray& a, const QByteArray& b,
                                 FieldsCompared compared) {
    QStringList names;
    for (const ImageField& field : imageLayout()) {
        // Fixed skips the settable fields, leaving those that no dialog value reaches.
        if (field.name == QLatin1String("Image_Checksum") ||
            (compared == FieldsCompared::Fixed && field.settable))
            continue;
        // mid() clips at the end of the array, so a field missing from just one of the images
        // counts as different instead of being read out of bounds.
        if (a.mid(field.offset, field.length) != b.mid(field.offset, field.length))
            names << field.name;
    }
    return names;
}

QList<UserFieldDifference> userFieldDifferences(const ImageReport& configured,
                                                const ImageReport& device) {
    QList<UserFieldDifference> differences;
    // The result follows the order of the calls below. The key is kept as a bare pointer, so it
    // must be a string that outlives the list, as the literals here do.
    const auto compare = [&](int label, const char* key, const QString& mine,
                             const QString& theirs) {
        if (mine != theirs)
            differences.append({label, key, mine, theirs});
    };
    compare(text::ParGenIpAddress, "ip", dottedOctets(configured.ipAddress),
            dottedOctets(device.ipAddress));
    compare(text::ParGenSubnetMask, "mask", dottedOctets(configured.subnetMask),
            dottedOctets(device.subnetMask));
    compare(text::ParGenGateway, "gateway", dottedOctets(configured.gateway),
            dottedOctets(device.gateway));
    compare(text::ParGenStationName, "station_name", QString::fromLatin1(configured.stationName),
            QString::fromLatin1(device.stationName));
    compare(text::ParGenIdDevice, "id", QString::number(configured.slaveId),
            QString::number(device.slaveId));
    compare(text::ParGenBytesIn, "bytes_in", QString::number(configured.bytesIn),
            QString::number(device.bytesIn));
    compare(text::ParGenBytesOut, "bytes_out", QString::number(configured.bytesOut),
            QString::number(device.bytesOut));
    return differences;
}

} // namespace velmarix
