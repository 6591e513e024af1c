/*
 * Joins paths and judges whether a name can be one folder entry.
 */
#include "common/Paths.h"

#include <QDir>
#include <QFile>

namespace velmarix {

QString joinPath(const QString& folder, const QString& name) {
    return folder + QDir::separator() + name;
}

bool isSingleFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

bool fitsFileNameLimit(const QString& name) {
    // Counts encoded bytes, not characters: in UTF-8, 128 times "ß" makes 256 and fails.
    return QFile::encodeName(name).size() <= 255;
}

} // namespace velmarix
