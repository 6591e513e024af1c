#pragma once

#include "common/Status.h"
#include "pargen/ParGenFile.h"

#include <QString>
#include <array>
#include <optional>

namespace velmarix {

// The seven values a user enters in the Set Communication dialog, and the one table of how
// each is named outside it and checked: the dialog, `set`, `batch` and the CLI's help all
// walk it.
enum class EnteredField { Ip, Mask, Gateway, StationName, SlaveId, BytesIn, BytesOut };

struct EnteredFieldNames {
    EnteredField field;
    const char* column;    // batch CSV column
    const char* option;    // `set` option, without the dashes
    const char* valueName; // the option's value in the CLI's help
    const char* help;      // the option's line in the CLI's help
};

inline constexpr std::array<EnteredFieldNames, 7> EnteredFieldTable = {{
    {EnteredField::Ip, "ip", "ip", "A.B.C.D", "the converter's IP address"},
    {EnteredField::Mask, "mask", "mask", "A.B.C.D", "the subnet mask"},
    {EnteredField::Gateway, "gateway", "gateway", "A.B.C.D", "use this gateway"},
    {EnteredField::StationName, "station_name", "station-name", "S",
     "SNMP name of station (at most 15 characters, stored in lower case)"},
    {EnteredField::SlaveId, "id", "id", "N", "PROFIBUS station address (1-125)"},
    {EnteredField::BytesIn, "bytes_in", "bytes-in", "N", "number of bytes IN (0-244)"},
    {EnteredField::BytesOut, "bytes_out", "bytes-out", "N", "number of bytes OUT (0-244)"},
}};

const EnteredFieldNames& namesOf(EnteredField field);

// One of the dialog's fifteen checks: a field (an octet of an address, or a number) and the
// range its text must read as, refused with text `refusal`.
struct FieldCheck {
    EnteredField field;
    int octet; // 0-3 for the addresses, -1 for the numbers
    int low;
    int high;
    int refusal;
};

// The checks in the dialog's order: IP, mask, gateway (only when in use), station address,
// bytes IN, bytes OUT.
const std::array<FieldCheck, 15>& fieldChecks();

// The text a check reads.
const QString& checkedText(const ParGenFields& fields, const FieldCheck& check);

// Whether the check applies: the gateway's only while the gateway is in use.
bool checkApplies(const ParGenFields& fields, const FieldCheck& check);

// The field a refusal of the checks is about; nothing for any other refusal.
std::optional<EnteredField> fieldRefused(const Status& refusal);

// Whether the field is an address of four octets.
bool isAddressField(EnteredField field);

// Puts an entered value into `fields` as the dialog's edits would hold it: an address into its
// four octet texts (a gateway also turns the gateway on, or off when empty), a station name
// lower-cased, a number as typed. The checks judge the values afterwards; a refusal here is of
// a value with no place in the dialog (no four parts, a station name too long), worded with
// `shownName`, the name the user gave the field.
// Where a value comes from: typed (set), or a file (a batch row, which may come from scan
// --csv and so must give the converter's bytes back: its station name is kept as it stands, up
// to the image's 16 characters, capitals included).
enum class EntrySource { Typed, File };
Status enterValue(ParGenFields& fields, EnteredField field, const QString& value,
                  const QString& shownName, EntrySource source = EntrySource::Typed);

} // namespace velmarix
