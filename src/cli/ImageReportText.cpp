/*
 * Shows one decoded image in two forms, a JSON object for programs and aligned lines for people.
 * Both begin with the length and stop early when it is wrong, leaving out the fields decoded from
 * the image.
 */
#include "cli/ImageReportText.h"

#include "plant/ConverterImage.h"
#include "plant/DifferenceText.h"

#include <QJsonArray>

namespace velmarix::cli {

QJsonObject imageReportJson(const ImageReport& r) {
    QJsonObject json;
    // The cast picks QJsonValue's qint64 constructor; it has none for unsigned types such as
    // size_t.
    json[QStringLiteral("length")] = static_cast<qint64>(r.length);
    json[QStringLiteral("length_ok")] = r.lengthOk;
    json[QStringLiteral("computed_checksum")] = static_cast<qint64>(r.computedChecksum);
    // The keys that follow are then absent, not null, so a reader of the JSON must look at
    // length_ok first.
    if (!r.lengthOk)
        return json;
    json[QStringLiteral("stored_checksum")] = static_cast<qint64>(r.storedChecksum);
    json[QStringLiteral("checksum_ok")] = r.checksumOk;
    json[QStringLiteral("ip_address")] = dottedOctets(r.ipAddress);
    json[QStringLiteral("subnet_mask")] = dottedOctets(r.subnetMask);
    // No gateway is null, as in every command's JSON.
    json[QStringLiteral("gateway")] =
        hasGateway(r) ? QJsonValue(dottedOctets(r.gateway)) : QJsonValue();
    // Latin-1 maps each byte to one character, so no byte of the name is lost; the text form uses
    // printableBytes instead.
    json[QStringLiteral("station_name")] = QString::fromLatin1(r.stationName);
    json[QStringLiteral("slave_id")] = r.slaveId;
    json[QStringLiteral("bytes_in")] = r.bytesIn;
    json[QStringLiteral("bytes_out")] = r.bytesOut;
    json[QStringLiteral("changed_fixed_fields")] = QJsonArray::fromStringList(r.changedFixedFields);
    return json;
}

// For a wrong length this prints the length line alone, while the JSON form also gives the
// computed checksum. The gateway is printed as octets here even where JSON has null.
void printImageReport(QTextStream& out, const ImageReport& r) {
    out << "length            " << r.length << (r.lengthOk ? "" : "  (must be 2048)") << "\n";
    if (!r.lengthOk)
        return;
    out << "stored checksum   " << r.storedChecksum << "\n";
    out << "computed checksum " << r.computedChecksum << (r.checksumOk ? "" : "  (does not match)")
        << "\n";
    out << "IP address        " << dottedOctets(r.ipAddress) << "\n";
    out << "subnet mask       " << dottedOctets(r.subnetMask) << "\n";
    out << "gateway           " << dottedOctets(r.gateway) << "\n";
    out << "station name      " << printableBytes(r.stationName) << "\n";
    out << "slave address     " << r.slaveId << "\n";
    out << "bytes in          " << r.bytesIn << "\n";
    out << "bytes out         " << r.bytesOut << "\n";
    out << "changed fixed fields "
        << (r.changedFixedFields.isEmpty() ? QStringLiteral("none")
                                           : r.changedFixedFields.join(QStringLiteral(", ")))
        << "\n";
}

} // namespace velmarix::cli
