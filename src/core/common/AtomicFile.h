#pragma once

#include "common/CommitRecord.h"
#include "common/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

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
// it is written and gets one (`.NAME.tmp-PID-…`) only for the rename; one that a writer killed in
// that moment left is removed by the next writer into that folder (this one, or StagedFiles)
// once process PID is gone, and a running program's are never touched. Elsewhere QSaveFile
// names and removes its own. A link at `path` stays a link: the regular file it leads to is
// replaced. What checkReplaceable refuses is left as it is.
Status writeFileAtomically(const QString& path, const QByteArray& bytes);

// Removes the temporary files in `folder` that writers left when they were killed (ours:
// `.NAME.tmp-PID-…`, whose process PID is gone); those of a running program stay.
void removeLeftTemporaries(const QString& folder);

// Whether `fileName` is a name our writers give what is not in place yet: a temporary file, a
// staged folder, an old file kept aside during a commit, a commit record.
bool isWriterOwnName(const QString& fileName);

// `path` + `.KIND-PID-RANDOM` (KIND: tmp, staged or backup): the name a writer gives what is not
// in place yet. Where the name of `path` starts with a dot, isWriterOwnName knows it, and
// removeLeftTemporaries removes a `tmp` one once process PID is gone.
QString writerOwnPath(const QString& path, QStringView kind);

// Many files replaced as one (a batch, a pull): stage() writes each beside its target under a
// hidden name, makeFolder() makes each new folder under a hidden name beside its place (what is
// staged inside it is written there as it is), and commit() puts them all on disk with one sync
// and only then moves them into place. Until commit no target changes and no new folder shows;
// what was not committed is removed when the object goes.
//
// A commit record (CommitRecord) in `recordFolder` names everything staged before it is made,
// and the old files kept aside before the first move: a program killed at any moment leaves
// either every target old or every one new once the next program has run recoverCommits.
class StagedFiles {
public:
    explicit StagedFiles(QString recordFolder);
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // Makes the folder `path` in its existing parent; one already there is an error.
    Status makeFolder(const QString& path);
    // Writes `bytes` to a staged file beside `path` (beside the file a link there leads to),
    // with writeFileAtomically's refusals.
    Status stage(const QString& path, const QByteArray& bytes);
    // Syncs every staged file, keeps the old targets aside, seals the record, then moves each
    // into place. A failure before the moves (a full disk showing only at the sync) changes no
    // target; one during them puts the old files back.
    Status commit();
    // Removes the staged files and folders, newest first.
    void discard();

private:
    Status startRecord();
    // `path` inside a folder made here, as it is while that folder is still hidden; empty when
    // it is in none.
    QString insideStagedFolder(const QString& path) const;
    void noteSyncPoint(const QString& folder);

    QString recordFolder_;
    std::unique_ptr<CommitRecord> record_;
    QList<CommitStep> steps_;
    QStringList swept_;      // folders whose leftovers were looked for
    QStringList syncPoints_; // one folder on each file system written to
    QList<quint64> devices_; // those file systems
};

} // namespace velmarix
