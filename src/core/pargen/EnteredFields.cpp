/*
 * Connects each field a user can enter with its place in ParGenFields and with the range checks on
 * it. octetsOf and numberOf give a pointer to the stored text, or null when the field is of
 * another kind; checkedText reads through them and enterValue writes through them. Entering a
 * value does not judge its range: a caller walks fieldChecks afterwards, asking checkApplies and
 * checkedText for each row, and fieldRefused leads from a refusal's text number back to the field.
 */
#include "pargen/EnteredFields.h"

#include "localisation/TextIds.h"
#include "pargen/StationName.h"

#include <algorithm>
#include <type_traits>

namespace velmarix {

namespace {

// The row order decides which refusal comes first when several values are wrong. Each refusal
// number may stand in one row only, because fieldRefused finds the field by it. The texts of an
// address are numbered in a run, so octet 2 of the mask is refused with ErrorMask1 + 2.
constexpr std::array<FieldCheck, 15> kChecks = {{
    {EnteredField::Ip, 0, 0, 255, text::ErrorIp1},
    {EnteredField::Ip, 1, 0, 255, text::ErrorIp1 + 1},
    {EnteredField::Ip, 2, 0, 255, text::ErrorIp1 + 2},
    {EnteredField::Ip, 3, 0, 255, text::ErrorIp1 + 3},
    {EnteredField::Mask, 0, 0, 255, text::ErrorMask1},
    {EnteredField::Mask, 1, 0, 255, text::ErrorMask1 + 1},
    {EnteredField::Mask, 2, 0, 255, text::ErrorMask1 + 2},
    {EnteredField::Mask, 3, 0, 255, text::ErrorMask1 + 3},
    {EnteredField::Gateway, 0, 0, 255, text::ErrorGateway1},
    {EnteredField::Gateway, 1, 0, 255, text::ErrorGateway1 + 1},
    {EnteredField::Gateway, 2, 0, 255, text::ErrorGateway1 + 2},
    {EnteredField::Gateway, 3, 0, 255, text::ErrorGateway1 + 3},
    {EnteredField::SlaveId, -1, 1, 125, text::ErrorSlaveId},
    {EnteredField::BytesIn, -1, 0, 244, text::ErrorBytesIn},
    {EnteredField::BytesOut, -1, 0, 244, text::ErrorBytesOut},
}};

// For ParGenFields and const ParGenFields alike.
template <typename Fields> auto* octetsOf(Fields& fields, EnteredField field) {
    using Octets = std::conditional_t<std::is_const_v<Fields>, const OctetTexts, OctetTexts>;
    switch (field) {
    case EnteredField::Ip:
        return static_cast<Octets*>(&fields.ip);
    case EnteredField::Mask:
        return static_cast<Octets*>(&fields.mask);
    case EnteredField::Gateway:
        return static_cast<Octets*>(&fields.gateway);
    // Null tells the callers that the field is no address and has to be handled another way.
    default:
        return static_cast<Octets*>(nullptr);
    }
}

template <typename Fields> auto* numberOf(Fields& fields, EnteredField field) {
    using Text = std::conditional_t<std::is_const_v<Fields>, const QString, QString>;
    switch (field) {
    case EnteredField::SlaveId:
        return static_cast<Text*>(&fields.slaveId);
    case EnteredField::BytesIn:
        return static_cast<Text*>(&fields.bytesIn);
    case EnteredField::BytesOut:
        return static_cast<Text*>(&fields.bytesOut);
    // The station name ends here as well as the addresses, so a caller must deal with both before
    // it dereferences the result.
    default:
        return static_cast<Text*>(nullptr);
    }
}

} // namespace

const EnteredFieldNames& namesOf(EnteredField field) {
    // The result is dereferenced without a test for the end, which holds as long as every
    // enumerator has its row in EnteredFieldTable.
    return *std::find_if(EnteredFieldTable.begin(), EnteredFieldTable.end(),
                         [field](const EnteredFieldNames& names) { return names.field == field; });
}

const std::array<FieldCheck, 15>& fieldChecks() {
    return kChecks;
}

const QString& checkedText(const ParGenFields& fields, const FieldCheck& check) {
    if (const OctetTexts* octets = octetsOf(fields, check.field))
        return (*octets)[static_cast<std::size_t>(check.octet)];
    // No row of kChecks names the station name, so what is not an address here is one of the three
    // numbers and the pointer is not null. Their octet of -1 is never used as an index.
    return *numberOf(fields, check.field);
}

bool checkApplies(const ParGenFields& fields, const FieldCheck& check) {
    return check.field != EnteredField::Gateway || fields.gatewayEnabled;
}

std::optional<EnteredField> fieldRefused(const Status& refusal) {
    const std::optional<int> number = refusal.textNumber();
    // A status without a text number matches no row, so it gives no field.
    const auto check = std::find_if(kChecks.begin(), kChecks.end(), [&](const FieldCheck& c) {
        return number && c.refusal == *number;
    });
    if (check == kChecks.end())
        return std::nullopt;
    return check->field;
}

bool isAddressField(EnteredField field) {
    return field == EnteredField::Ip || field == EnteredField::Mask ||
           field == EnteredField::Gateway;
}

Status enterValue(ParGenFields& fields, EnteredField field, const QString& value,
                  const QString& shownName, EntrySource source) {
    if (OctetTexts* octets = octetsOf(fields, field)) {
        if (field == EnteredField::Gateway) {
            fields.gatewayEnabled = !value.isEmpty();
            // Returning before the split keeps the four octet texts as they were; with the gateway
            // off their checks do not apply.
            if (value.isEmpty())
                return Status::success();
        }
        if (!splitOctets(value, *octets))
            return Status::failure(QStringLiteral("%1 needs an address A.B.C.D").arg(shownName));
        return Status::success();
    }
    // The name is assigned only once it is accepted, so a refused one leaves the earlier name in
    // place. The fields left after this branch are numbers and are stored unparsed: "abc" as a
    // slave id succeeds here and fails later in Controllo_Dati.
    if (field == EnteredField::StationName) {
        const Result<QString> station =
            source == EntrySource::File ? keptStationName(value) : enteredStationName(value);
        if (!station.ok())
            return station.status();
        fields.stationName = station.value();
        return Status::success();
    }
    *numberOf(fields, field) = value;
    return Status::success();
}

} // namespace velmarix
