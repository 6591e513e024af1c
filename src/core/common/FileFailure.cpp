/*
 * Turns an errno value into text and wraps a reason in a failed Status.
 */
#include "common/FileFailure.h"

#include <QDir>

#include <cstring>

namespace velmarix {

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Status fileFailure(const char* verb, const QString& path, const QString& reason) {
    // One arg call fills all three places, so a "%3" inside the path survives.
    return Status::failure(QStringLiteral("Cannot %1 \"%2\": %3")
                               .arg(QLatin1String(verb), QDir::toNativeSeparators(path), reason));
}

} // namespace velmarix
