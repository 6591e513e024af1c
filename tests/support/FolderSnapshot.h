#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// Everything under `folder`, hidden entries too: each path (relative to `relativeTo`, the
// folder itself when empty) with its bytes, folders marked "folder". Two snapshots equal mean
// the same files with the same bytes, and nothing else.
inline QMap<QString, QByteArray> folderSnapshot(const QString& folder,
                                                const QString& relativeTo = {}) {
    const QDir base(relativeTo.isEmpty() ? folder : relativeTo);
    QMap<QString, QByteArray> all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString path = base.relativeFilePath(info.filePath());
        if (info.isDir()) {
            all.insert(path, "folder");
        } else {
            QFile f(info.filePath());
            all.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : "unreadable");
        }
    }
    return all;
}
