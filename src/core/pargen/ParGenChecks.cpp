#include "pargen/ParGenChecks.h"

#include "common/ParseInt.h"
#include "localisation/TextIds.h"

namespace velmarix {

namespace {

bool inRange(const QString& field, int low, int high) {
    const int value = Parse_Int_Def(field, -1);
    return value >= low && value <= high;
}

} // namespace

Status Controllo_Dati(const ParGenFields& fields) {
    for (int i = 0; i < 4; ++i)
        if (!inRange(fields.ip[i], 0, 255))
            return Status::refusal(text::ErrorIp1 + i);
    for (int i = 0; i < 4; ++i)
        if (!inRange(fields.mask[i], 0, 255))
            return Status::refusal(text::ErrorMask1 + i);
    if (fields.gatewayEnabled)
        for (int i = 0; i < 4; ++i)
            if (!inRange(fields.gateway[i], 0, 255))
                return Status::refusal(text::ErrorGateway1 + i);
    if (!inRange(fields.slaveId, 1, 125))
        return Status::refusal(text::ErrorSlaveId);
    if (!inRange(fields.bytesIn, 0, 244))
        return Status::refusal(text::ErrorBytesIn);
    if (!inRange(fields.bytesOut, 0, 244))
        return Status::refusal(text::ErrorBytesOut);
    return Status::success();
}

} // namespace velmarix
