#include "common/Workstation.h"

#include <QCryptographicHash>
#include <QSysInfo>

namespace velmarix {

QString workstationName() {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace velmarix
