/*
 * Starts from an all-zero record, so earlier user values are wiped, then sets the eight non-zero
 * reset values.
 */
#include "image/ConfigRecord.h"

namespace velmarix {

void Reset_Config(ConfigRecord& record) {
    record = ConfigRecord{};
    record.Field_A1 = 125000;
    record.Field_A4 = 9600;
    record.Field_A5 = 8;
    record.Field_B1 = 10000;
    record.Field_B2 = 10001;
    record.Field_B3 = 10001;
    record.Field_B5 = 9600;
    record.Field_B6 = 8;
}

} // namespace velmarix
