// A regular file opened on Windows: its type is asked by name before the open.

#include "common/RegularFile.h"

#include "common/FileFailure.h"
#include "common/RegularFileSystem.h"

#include <QFileInfo>

namespace velmarix {

Status openRegularFile(QFile& file, const QString& path) {
    if (!QFileInfo(path).isFile())
        return regularfile::notRegular(path);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileFailure("open", path, file.errorString());
    return Status::success();
}

} // namespace velmarix
