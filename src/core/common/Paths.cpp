#include "common/Paths.h"

#include <QDir>

namespace velmarix {

QString joinPath(const QString& folder, const QString& name) {
    return folder + QDir::separator() + name;
}

} // namespace velmarix
