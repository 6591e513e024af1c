#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velmarix {

// Writes all of `bytes` to `device` and pushes them out of its buffers. A device may take fewer
// bytes than offered; a failed write or a failed flush is an error with the device's own text.
Status writeAllBytes(QIODevice& device, const QByteArray& bytes);

// Whether a writer may replace `path`: nothing is there, a regular file is, or a symbolic link
// (or a chain of them) leads to one. A device, a FIFO, a socket, a folder, or a link leading to
// one of those or to nothing is refused, naming `path`.
Status checkReplaceable(const QString& path);

// Replaces `path` whole: the bytes go to a temporary file beside it that is renamed over the old
// one only once every byte is on disk, so a crash or a full disk never leaves a truncated file
// and a failed write keeps the old file as it was. On Linux the temporary file has no name while
// it is written, so a crash leaves nothing behind either. A link at `path` stays a link: the
// regular file it leads to is replaced. What checkReplaceable refuses is left as it is.
Status writeFileAtomically(const QString& path, const QByteArray& bytes);

// Many files replaced as one (a batch): stage() writes each beside its target under a temporary
// name, commit() puts them all on disk with one sync and only then renames them into place. Until
// commit no target changes; what was not committed is removed when the object goes, with the
// folders it made.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // Makes the folder `path` in its existing parent; one already there is an error.
    Status makeFolder(const QString& path);
    // Writes `bytes` to a temporary file beside `path` (beside the file a link there leads to),
    // with writeFileAtomically's refusals.
    Status stage(const QString& path, const QByteArray& bytes);
    // Syncs every staged file, then renames each over its target. A failure before the renames
    // (a full disk showing only at the sync) changes no target.
    Status commit();
    // Removes the temporary files and the folders made, newest first.
    void discard();

private:
    struct Staged {
        QString temporary;
        QString target; // where the rename goes, links resolved
        QString shown;  // the path as the caller named it
    };
    QList<Staged> files_;
    QStringList folders_;
    QStringList syncPoints_; // one file on each file system written to
    QList<quint64> devices_; // those file systems
};

} // namespace velmarix
