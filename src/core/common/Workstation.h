#pragma once

#include <QByteArray>
#include <QString>

namespace velmarix {

// Who changed a plant, and where, as the history and the commissioning report record it: the
// account this program runs as (whatever the environment claims) and the machine's name.
QString loginName();
QString workstationName();

// The SHA-256 of `bytes`, in lower-case hex: how the history and the report name an image.
QByteArray sha256Hex(const QByteArray& bytes);

} // namespace velmarix
