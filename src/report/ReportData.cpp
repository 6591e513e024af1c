/*
 * Supplies the workstation's name for the report, never empty because "unknown" stands in, and the
 * hex form of a SHA-256 digest.
 */
#include "report/ReportData.h"

#include <QCryptographicHash>
#include <QSysInfo>

namespace velmarix::report {

QString workstationHost() {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace velmarix::report
