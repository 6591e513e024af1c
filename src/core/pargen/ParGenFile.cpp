/*
 * Translates between ParGenFields and the XML elements of a configuration file. Both directions
 * pass through ParGenTexts, an array indexed by ParGenKey: writing goes from textsOf to
 * serializeParGen, reading from ParGenDocument through dialogFieldsFrom, which fills the gaps with
 * defaults, to fieldsFrom. The GSD reader skips that array and takes two numbers straight from the
 * document, with a default of its own. ParGenKey and kElements must keep the same order, since
 * keys are used as plain indexes into the table and the texts.
 */
#include "pargen/ParGenFile.h"

#include "pargen/StationName.h"

#include "common/AtomicFile.h"
#include "common/ParseInt.h"
#include "common/RegularFile.h"
#include "localisation/TextIds.h"
#include "xml/XmlDocument.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmarix {

namespace {

// The two defaults of a row need not agree: the station name is "devicename1" for the dialog and 0
// as a number.
struct ElementInfo {
    const char* name;
    const char* dialogDefault; // text shown by the dialog when the element is missing
    int loaderDefault;         // number used by the image loader (Load_Config)
};

// One row per element, in file order. The GSD generator reads only the two byte counts and
// uses GsdDefaultLength (0) for both.
constexpr std::array<ElementInfo, ParGenKeyCount> kElements = {{
    {"PROFINET_IP1", "192", 192},
    {"PROFINET_IP2", "168", 168},
    {"PROFINET_IP3", "0", 0},
    {"PROFINET_IP4", "5", 5},
    {"PROFINET_SM1", "255", 255},
    {"PROFINET_SM2", "255", 255},
    {"PROFINET_SM3", "255", 255},
    {"PROFINET_SM4", "0", 0},
    {"PROFINET_GAT1", "192", 192},
    {"PROFINET_GAT2", "168", 168},
    {"PROFINET_GAT3", "0", 0},
    {"PROFINET_GAT4", "1", 1},
    {"PROFINET_EN_GAT", "0", 0},       // gateway not in use
    {"PROFINET_PORT", "34964", 34964}, // written, never read back
    {"PROFINET_NAME_STA", "devicename1", 0},
    {"PROFIBUS_SLAVE_ID_DEV", "10", 10},
    {"PROFIBUS_SLAVE_BAUDRATE", "0", 0}, // written, never read back
    {"PROFIBUS_SLAVE_NB_IN", "244", 244},
    {"PROFIBUS_SLAVE_NB_OUT", "244", 244},
}};

const ElementInfo& info(ParGenKey key) {
    return kElements[static_cast<int>(key)];
}

// The index must lie in 0 to ParGenKeyCount - 1, as info looks the key up without a bounds check.
ParGenKey keyAt(int index) {
    return static_cast<ParGenKey>(index);
}

// The 19 element texts in file order; the one place that maps them to the dialog's fields.
using ParGenTexts = std::array<QString, ParGenKeyCount>;

int at(ParGenKey key) {
    return static_cast<int>(key);
}

ParGenFields fieldsFrom(const ParGenTexts& t) {
    ParGenFields f;
    // This needs the four keys of each address to follow one another: mask[2] comes from SM1 + 2,
    // the text of PROFINET_SM3.
    for (int i = 0; i < 4; ++i) {
        f.ip[i] = t[at(ParGenKey::IP1) + i];
        f.mask[i] = t[at(ParGenKey::SM1) + i];
        f.gateway[i] = t[at(ParGenKey::GAT1) + i];
    }
    f.gatewayEnabled = gatewayOn(t[at(ParGenKey::EN_GAT)]);
    f.stationName = t[at(ParGenKey::NAME_STA)];
    f.slaveId = t[at(ParGenKey::SLAVE_ID_DEV)];
    f.bytesIn = t[at(ParGenKey::SLAVE_NB_IN)];
    f.bytesOut = t[at(ParGenKey::SLAVE_NB_OUT)];
    return f;
}

// Every key has to be set here, as one left out would be written with an empty text. The port and
// the baud rate have no field and are written as constants, so reading a file and writing it again
// replaces whatever it held for these two.
ParGenTexts textsOf(const ParGenFields& f) {
    ParGenTexts t;
    for (int i = 0; i < 4; ++i) {
        t[at(ParGenKey::IP1) + i] = f.ip[i];
        t[at(ParGenKey::SM1) + i] = f.mask[i];
        t[at(ParGenKey::GAT1) + i] = f.gateway[i];
    }
    t[at(ParGenKey::EN_GAT)] = enGatText(f.gatewayEnabled);
    t[at(ParGenKey::PORT)] = QLatin1String(ParGenPort);
    t[at(ParGenKey::NAME_STA)] = f.stationName;
    t[at(ParGenKey::SLAVE_ID_DEV)] = f.slaveId;
    t[at(ParGenKey::SLAVE_BAUDRATE)] = QLatin1String(ParGenBaudrateIndex);
    t[at(ParGenKey::SLAVE_NB_IN)] = f.bytesIn;
    t[at(ParGenKey::SLAVE_NB_OUT)] = f.bytesOut;
    return t;
}

} // namespace

const char* parGenElementName(ParGenKey key) {
    return info(key).name;
}
QString dialogDefault(ParGenKey key) {
    return QString::fromLatin1(info(key).dialogDefault);
}
int loaderDefault(ParGenKey key) {
    return info(key).loaderDefault;
}

ParGenFields parGenDefaultFields() {
    // An empty document misses every element, so each field takes its default.
    return dialogFieldsFrom(ParGenDocument());
}

ParGenFields parGenInitialFields() {
    ParGenFields f = parGenDefaultFields();
    // A slave id of 0 is below the lowest valid address, 1, so these fields fail Controllo_Dati
    // until one is entered; byte counts of 0 pass.
    f.slaveId = f.bytesIn = f.bytesOut = QStringLiteral("0");
    return f;
}

bool gatewayOn(const std::optional<QString>& enGat) {
    // A missing element compares unequal to "1", so it leaves the gateway off, like any other
    // text.
    return enGat == QLatin1String("1");
}

QString enGatText(bool gatewayEnabled) {
    return QLatin1String(gatewayEnabled ? "1" : "0");
}

QByteArray serializeParGen(const ParGenFields& fields) {
    pugi::xml_document doc;
    // The comment node is added to the document and not to the root, so it comes after the closing
    // tag of Par_Gen.
    pugi::xml_node root = doc.append_child("Par_Gen");
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.000");

    const ParGenTexts texts = textsOf(fields);
    for (int i = 0; i < ParGenKeyCount; ++i)
        appendTextElement(root, kElements[i].name, texts[i]);
    return serializeXml(doc);
}

Status writeParGen(const QString& path, const ParGenFields& fields) {
    // The name is checked before anything is written, so a refusal leaves an existing file
    // untouched.
    if (const Status keepable = checkStationNameKeepable(fields.stationName); !keepable.ok())
        return keepable;
    return writeFileAtomically(path, serializeParGen(fields));
}

Status ParGenDocument::parse(const QByteArray& bytes) {
    return parseXml(doc_, bytes);
}

Status ParGenDocument::load(const QString& path) {
    return loadXmlFile(doc_, path, MaxParGenFileBytes);
}

std::optional<QString> ParGenDocument::text(ParGenKey key) const {
    return childText(documentRoot(doc_), parGenElementName(key));
}

ParGenFields dialogFieldsFrom(const ParGenDocument& doc) {
    ParGenTexts t;
    // The default is chosen element by element: a file holding only PROFINET_IP4 with 9 gives the
    // address 192.168.0.9. Texts are taken over unchecked; judging their range is left to
    // Controllo_Dati.
    for (int i = 0; i < ParGenKeyCount; ++i)
        t[i] = doc.text(keyAt(i)).value_or(dialogDefault(keyAt(i)));
    return fieldsFrom(t);
}

Result<ParGenReading> readParGenForDialog(const QString& path) {
    ParGenReading reading;
    reading.fileExists = QFileInfo::exists(path);
    // A missing file succeeds with the defaults, and fileExists tells the caller so. A file that
    // is there but fails to load returns its error instead, so the defaults do not hide it.
    if (!reading.fileExists) {
        reading.fields = parGenDefaultFields();
        return reading;
    }
    ParGenDocument doc;
    if (const Status loaded = doc.load(path); !loaded.ok())
        return loaded;
    reading.fields = dialogFieldsFrom(doc);
    reading.valuesIgnored = doc.valuesIgnored();
    return reading;
}

QString valuesIgnoredReason(const QString& path) {
    return valuesIgnoredText(QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"'),
                             QStringLiteral("every value reads as its default"));
}

GsdLengths gsdLengthsFrom(const ParGenDocument& doc) {
    auto number = [&doc](ParGenKey key) {
        // A missing element becomes an empty text, which is no number, and so counts as
        // GsdDefaultLength, where the dialog would show 244. No range is applied to the result.
        return Parse_Int_Def(doc.text(key).value_or(QString()), GsdDefaultLength);
    };
    // The OUT count comes first. Both are plain numbers, so swapping them would still compile and
    // would exchange the two lengths.
    return GsdLengths{number(ParGenKey::SLAVE_NB_OUT), number(ParGenKey::SLAVE_NB_IN)};
}

Result<GsdLengths> readParGenForGsd(const QString& path) {
    // Unlike the dialog's reader, this one refuses a missing file, so no lengths are made up from
    // defaults for a configuration that was never saved.
    if (!QFileInfo::exists(path))
        return Status::refusal(text::GsdNeedsParGen);
    ParGenDocument doc;
    if (const Status loaded = doc.load(path); !loaded.ok())
        return loaded;
    return gsdLengthsFrom(doc);
}

} // namespace velmarix
