#pragma once

#include "image/ImageInspect.h"
#include "pargen/ParGenFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmarix {

// The image a configuration holding `fields` builds: the image step 4 makes from a ParGen.xml
// with these values.
QByteArray imageOfFields(const ParGenFields& fields);

// What a converter's image says of the configuration it came from: the seven user fields as the
// Set Communication dialog holds them, the image that configuration builds, and the image's
// fields that it does not give back (fields outside this model's user fields holding other
// values than their reset values, bytes after the station name's end).
struct PulledConfiguration {
    ParGenFields fields;
    QByteArray rebuilt;
    QStringList fieldsNotRebuilt; // the image layout's names
};
PulledConfiguration pullConfiguration(const QByteArray& image);

// The names of the image layout's fields whose bytes differ between two 2048-byte images (the
// checksum left out): all of them, or only those outside the seven the user sets.
enum class FieldsCompared { All, Fixed };
QStringList differingImageFields(const QByteArray& a, const QByteArray& b,
                                 FieldsCompared compared = FieldsCompared::All);

// One of the seven user fields that differ between what a configuration builds and what a
// converter holds, worded as the Set Communication dialog labels it (a text number).
struct UserFieldDifference {
    int label = 0;
    const char* key = ""; // the field's fixed name, as a batch file's column names it
    QString configured;
    QString device;
};
QList<UserFieldDifference> userFieldDifferences(const ImageReport& configured,
                                                const ImageReport& device);

// Whether the image names a gateway: 255.255.255.255 is how it says "none".
bool hasGateway(const ImageReport& report);

// Four octets as "A.B.C.D".
QString dottedOctets(const std::array<std::uint8_t, 4>& octets);

} // namespace velmarix
