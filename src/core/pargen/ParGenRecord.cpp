/*
 * Turns a parsed ParGen.xml into the settable fields of a ConfigRecord, with loader defaults for
 * numbers that are missing or unreadable. Load_Config applies the document only after it has
 * loaded, so a failure cannot leave the record half changed.
 */
#include "pargen/ParGenRecord.h"

#include "common/ParseInt.h"
#include "pargen/ParGenFile.h"

#include <QFileInfo>

namespace velmarix {

namespace {

// Wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
std::uint8_t lowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

int number(const ParGenDocument& doc, ParGenKey key) {
    const std::optional<QString> text = doc.text(key);
    return text ? Parse_Int_Def(*text, loaderDefault(key)) : loaderDefault(key);
}

void readOctets(std::array<std::uint8_t, 4>& octets, const ParGenDocument& doc, ParGenKey first) {
    for (int i = 0; i < 4; ++i)
        octets[i] = lowByte(number(doc, static_cast<ParGenKey>(static_cast<int>(first) + i)));
}

} // namespace

void applyParGen(ConfigRecord& record, const ParGenDocument& doc) {
    readOctets(record.IP_Address, doc, ParGenKey::IP1);
    readOctets(record.Subnet_Mask, doc, ParGenKey::SM1);
    // Must come before the EN_GAT test, whose fill has to overwrite these octets.
    readOctets(record.Gateway, doc, ParGenKey::GAT1);
    // A device without a gateway gets 255.255.255.255.
    if (!gatewayOn(doc.text(ParGenKey::EN_GAT)))
        record.Gateway.fill(0xFF);

    // One byte a character: the low byte of each UTF-16 code unit, cut at the field's 16 bytes.
    const QString name = doc.text(ParGenKey::NAME_STA).value_or(dialogDefault(ParGenKey::NAME_STA));
    // Bytes after the name are not cleared, so the record should arrive reset: a 5-character name
    // leaves bytes 5 to 15 as they were.
    const qsizetype count = std::min<qsizetype>(name.size(), record.Station_Name.size());
    for (qsizetype i = 0; i < count; ++i)
        record.Station_Name[i] = lowByte(name[i].unicode());

    record.Slave_ID = lowByte(number(doc, ParGenKey::SLAVE_ID_DEV));
    record.Bytes_In = number(doc, ParGenKey::SLAVE_NB_IN);
    record.Bytes_Out = number(doc, ParGenKey::SLAVE_NB_OUT);
}

Status Load_Config(ConfigRecord& record, const QString& fileParGen) {
    if (!QFileInfo::exists(fileParGen))
        return Status::success();
    ParGenDocument doc;
    const Status loaded = doc.load(fileParGen);
    if (loaded.ok())
        applyParGen(record, doc);
    return loaded;
}

} // namespace velmarix
