#pragma once

#include "common/Ipv4Text.h"
#include "common/Status.h"
#include "gsd/GsdLengths.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <pugixml.hpp>

namespace velmarix {

// The 19 elements of `ParGen.xml`, in file order.
enum class ParGenKey {
    IP1,
    IP2,
    IP3,
    IP4,
    SM1,
    SM2,
    SM3,
    SM4,
    GAT1,
    GAT2,
    GAT3,
    GAT4,
    EN_GAT,
    PORT,
    NAME_STA,
    SLAVE_ID_DEV,
    SLAVE_BAUDRATE,
    SLAVE_NB_IN,
    SLAVE_NB_OUT,
};
inline constexpr int ParGenKeyCount = 19;

const char* parGenElementName(ParGenKey key);
// What each of the three readers uses when an element is missing. They differ on purpose: the
// dialog shows texts, the image loader needs numbers, and the GSD generator counts 0 bytes.
QString dialogDefault(ParGenKey key);
int loaderDefault(ParGenKey key);

// The texts of the Set Communication dialog's fields, as typed.
struct ParGenFields {
    OctetTexts ip;
    OctetTexts mask;
    OctetTexts gateway;
    bool gatewayEnabled = false;
    QString stationName;
    QString slaveId;
    QString bytesIn;
    QString bytesOut;

    bool operator==(const ParGenFields&) const = default;
};

// Only exactly "1" in EN_GAT switches the gateway on, for the dialog and the image alike.
bool gatewayOn(const std::optional<QString>& enGat);
QString enGatText(bool gatewayEnabled);

// The dialog's defaults when there is no file.
ParGenFields parGenDefaultFields();
// What the dialog's fields hold before anything was loaded: the defaults, but "0" for the
// station address and both byte counts.
ParGenFields parGenInitialFields();

inline constexpr const char* ParGenPort = "34964";
inline constexpr const char* ParGenBaudrateIndex = "0";

QByteArray serializeParGen(const ParGenFields& fields);
Status writeParGen(const QString& path, const ParGenFields& fields);

// A parsed `ParGen.xml` and the element texts under its first top-level node.
class ParGenDocument {
public:
    Status parse(const QByteArray& bytes);
    Status load(const QString& path);
    // The element's text; nothing when missing or holding anything but text.
    std::optional<QString> text(ParGenKey key) const;
    // Whether something other than an element comes first, so every value reads as missing.
    bool valuesIgnored() const { return velmarix::valuesIgnored(doc_); }

private:
    pugi::xml_document doc_;
};

// The dialog's reading: element texts verbatim, defaults for missing ones.
ParGenFields dialogFieldsFrom(const ParGenDocument& doc);

// What the dialog reads from a configuration.
struct ParGenReading {
    ParGenFields fields;
    bool fileExists = false;
    bool valuesIgnored = false; // the file read as defaults; replacing it loses what it holds
};
// Reads the file as the dialog does: no file gives the defaults, a file that cannot be read or
// is not well-formed gives its error.
Result<ParGenReading> readParGenForDialog(const QString& path);

// The two byte counts as the GSD generator reads them (0 when missing or not a number).
GsdLengths gsdLengthsFrom(const ParGenDocument& doc);

// Why a file's values were all read as defaults; callers add what follows from it.
QString valuesIgnoredReason(const QString& path);
// Reads the file as the GSD generator does; without the file there is no GSD file to make
// (text 336).
Result<GsdLengths> readParGenForGsd(const QString& path);

} // namespace velmarix
