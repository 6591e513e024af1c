#pragma once

#include "common/Status.h"

#include <QList>
#include <QString>

#include <memory>

namespace velmarix {

class LockedFile;

// One move of a commit of many files (StagedFiles): `from`, a staged file or a hidden folder
// made whole, goes to `to`. `backup` holds the old `to` while the commit runs, so that a commit
// cut short after some moves can still be undone.
struct CommitStep {
    QString from;
    QString to;
    QString backup; // empty: nothing stood at `to`
    bool folder = false;
};

// The record of one commit, in the folder whose files it changes most (PROJECTS): written as the
// commit goes, so that a commit cut short (kill -9, a power cut) is finished or undone by the
// next program that opens that folder (recoverCommits). Lines, each written before what it
// names is made:
//
//   velmarix-commit 1
//   stage  <TAB> from <TAB> to <TAB> file|folder
//   backup <TAB> to <TAB> backup
//   commit                              every staged file on disk; no move before this line
//   undo                                a move failed: the commit is being taken back
//   restored                            every move taken back; the staged files may go
//
// Without the commit line, nothing at any `to` has changed and the commit is undone; with it,
// the commit is finished (undone, after an undo line). The record is held locked by its program
// (LockedFile): one that nobody holds is a killed program's.
class CommitRecord {
public:
    ~CommitRecord();
    CommitRecord(const CommitRecord&) = delete;
    CommitRecord& operator=(const CommitRecord&) = delete;

    // Makes a record in `folder`, held (LockedFile) while this program runs.
    static Result<std::unique_ptr<CommitRecord>> start(const QString& folder);

    Status noteStep(const CommitStep& step);
    Status noteBackup(const QString& to, const QString& backup);
    // The commit line, and the record on disk: from now on the commit is finished, if not by
    // this program then by the next.
    Status seal();
    // Leaves the record for the next program to finish or undo (a commit this one could not
    // take back); the lock goes all the same.
    void keepForRecovery() { keep_ = true; }
    QString path() const;

private:
    CommitRecord() = default;
    Status append(const QByteArray& line);

    std::unique_ptr<LockedFile> file_;
    bool keep_ = false;
};

// Moves each step's `from` over its `to`, in order (a folder only where nothing stands). With
// `resuming`, a step whose `from` is gone was moved before. On a failure the record at
// `recordPath` is marked, the moves done are undone (the old files back from their backups,
// what was new removed) and the failure is told; `undone` says whether every one could be.
Status moveCommitSteps(const QList<CommitStep>& steps, bool resuming, const QString& recordPath,
                       bool& undone);
// Removes what the steps staged and the backups they made; nothing at any `to` is touched.
void removeStaged(const QList<CommitStep>& steps);
void removeBackups(const QList<CommitStep>& steps);

// Makes `backup` hold what `path` holds: a second name for the file where the file system has
// them, else a copy on disk.
Status makeBackup(const QString& path, const QString& backup);

struct RecoveredCommits {
    int finished = 0;
    int undone = 0;
};

// Finishes or undoes each commit recorded in `folder` whose program is gone, then removes what it
// left (staged files and folders, backups, the record). A record of a program that
// still runs is left alone.
RecoveredCommits recoverCommits(const QString& folder);

// Whether `fileName` is a name the record gives its own files.
bool isCommitRecordName(const QString& fileName);

} // namespace velmarix
