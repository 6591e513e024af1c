#include "common/CommitRecord.h"

#include "common/AtomicFile.h"
#include "common/CommitRecordSystem.h"
#include "common/FileFailure.h"
#include "common/LockedFile.h"
#include "common/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <cerrno>

namespace velmarix {

namespace commitrecord {

bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace commitrecord

namespace {

using commitrecord::moveIntoEmptyPlace;
using commitrecord::moveOver;
using commitrecord::present;
using commitrecord::syncEverything;

// A record is named as the writers name what is not in place yet, with no name before its kind:
// `.velmarix-commit-PID-RANDOM`.
constexpr QStringView RecordKind = u"velmarix-commit";
const QString RecordPrefix = u'.' + RecordKind.toString() + u'-';
const QByteArray Header = "velmarix-commit 1";
// A record names each file of a batch twice at most; far more than any batch file can ask for.
constexpr qint64 MaxRecordBytes = qint64(1) << 30;
constexpr qint64 MaxRecordLine = 64 << 10;

QByteArray encoded(const QString& path) {
    return QUrl::toPercentEncoding(path, "/\\:,() ");
}

QString decoded(const QByteArray& field) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// What the checks found at `to` is still there: a regular file or nothing.
Status stillReplaceable(const QString& to) {
    const QFileInfo found(to);
    if (found.isSymLink() || (found.exists() && !found.isFile()))
        return fileFailure("write", to, QStringLiteral("it is not a regular file"));
    return Status::success();
}

void removeTree(const QString& folder) {
    QDir(folder).removeRecursively();
}

void noteLine(const QString& recordPath, const QByteArray& line) {
    QFile record(recordPath);
    if (record.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        record.write(line);
}

// The record says the commit is being undone, so that a kill while undoing is undone further,
// not finished.
void noteUndo(const QString& recordPath) {
    noteLine(recordPath, "undo\n");
}

// Takes back every step that was moved, in reverse, and leaves every staged `from` where it
// is: a `from` still there always means "not moved, or put back", so a second run (after a
// kill, or after a step that could not be taken back) never mistakes a step it never reached
// for one it moved, and never moves away what someone else made at its `to` meanwhile. Only
// once all are back does the record say so ("restored") and the staged files go. True when
// every step could be taken back.
bool undoSteps(const QList<CommitStep>& steps, const QString& recordPath) {
    bool whole = true;
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        if (present(step->from))
            continue; // never moved, or put back already
        if (step->folder) {
            if (present(step->to) && !moveIntoEmptyPlace(step->to, step->from))
                whole = false;
        } else if (!step->backup.isEmpty()) {
            if (present(step->backup))
                whole = moveOver(step->backup, step->to) && whole;
        } else if (present(step->to)) {
            whole = moveOver(step->to, step->from) && whole; // a new file goes back to its stage
        }
    }
    if (!whole)
        return false;
    syncEverything();
    noteLine(recordPath, "restored\n");
    removeStaged(steps);
    return true;
}

struct RecordRead {
    bool ours = false;
    bool sealed = false;
    bool undoing = false;
    bool restored = false; // undone: only the staged files and the backups are left to remove
    QList<CommitStep> steps;
};

// A staged file, a hidden folder or a backup stands beside what it stands for, under a hidden
// name: a record naming anything else (damaged, or of another copy of the folder) is not
// followed there.
bool besideItsTarget(const QString& path, const QString& to) {
    const QFileInfo at(path);
    return !to.isEmpty() && at.fileName().startsWith(u'.') &&
           at.absolutePath() == QFileInfo(to).absolutePath() &&
           at.fileName() != QFileInfo(to).fileName();
}

// The record's complete lines; a line cut short by a kill is not one.
RecordRead readRecord(const QString& path) {
    RecordRead read;
    QFile file;
    if (!openRegularFile(file, path).ok() || file.size() > MaxRecordBytes)
        return read;
    QHash<QString, qsizetype> fileStepAt; // by target
    bool first = true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(MaxRecordLine);
        if (!line.endsWith('\n'))
            break;
        const QByteArray text = line.chopped(1);
        if (first) {
            if (text != Header)
                return read;
            read.ours = true;
            first = false;
            continue;
        }
        const QList<QByteArray> fields = text.split('\t');
        if (fields.front() == "stage" && fields.size() == 4) {
            const bool folder = fields[3] == "folder";
            const CommitStep step{decoded(fields[1]), decoded(fields[2]), QString(), folder};
            if (!besideItsTarget(step.from, step.to))
                return RecordRead{}; // not one of ours to follow
            read.steps.append(step);
            if (!folder)
                fileStepAt.insert(read.steps.back().to, read.steps.size() - 1);
        } else if (fields.front() == "backup" && fields.size() == 3) {
            const QString backup = decoded(fields[2]);
            const auto at = fileStepAt.constFind(decoded(fields[1]));
            if (at == fileStepAt.cend() || !besideItsTarget(backup, read.steps[*at].to))
                return RecordRead{};
            read.steps[*at].backup = backup;
        } else if (text == "commit") {
            read.sealed = true;
        } else if (text == "undo") {
            read.undoing = true;
        } else if (text == "restored") {
            read.restored = true;
        }
    }
    return read;
}

} // namespace

CommitRecord::~CommitRecord() {
    if (file_ && !keep_)
        file_->remove();
}

Result<std::unique_ptr<CommitRecord>> CommitRecord::start(const QString& folder) {
    std::unique_ptr<CommitRecord> record(new CommitRecord);
    QString inFolder = QDir(folder).path();
    if (!inFolder.endsWith(u'/'))
        inFolder += u'/';
    const QString path = writerOwnPath(inFolder, RecordKind);
    Result<std::unique_ptr<LockedFile>> made = LockedFile::create(path, Header + '\n');
    if (!made.ok())
        return made.status();
    record->file_ = std::move(made.value());
    return record;
}

QString CommitRecord::path() const {
    return file_->path();
}

Status CommitRecord::append(const QByteArray& line) {
    // One write a line: a kill cuts at most the last one short, and that one is not read.
    return file_->append(line + '\n');
}

Status CommitRecord::noteStep(const CommitStep& step) {
    return append("stage\t" + encoded(step.from) + '\t' + encoded(step.to) + '\t' +
                  (step.folder ? "folder" : "file"));
}

Status CommitRecord::noteBackup(const QString& to, const QString& backup) {
    return append("backup\t" + encoded(to) + '\t' + encoded(backup));
}

Status CommitRecord::seal() {
    if (const Status written = append("commit"); !written.ok())
        return written;
    return file_->sync();
}

Status moveCommitSteps(const QList<CommitStep>& steps, bool resuming, const QString& recordPath,
                       bool& undone) {
    undone = true;
    for (const CommitStep& step : steps) {
        if (resuming && !present(step.from))
            continue;
        Status moved = step.folder ? Status::success() : stillReplaceable(step.to);
        if (moved.ok() &&
            !(step.folder ? moveIntoEmptyPlace(step.from, step.to) : moveOver(step.from, step.to)))
            moved = fileFailure(step.folder ? "create" : "write", step.to, systemErrorText(errno));
        if (!moved.ok()) {
            // Every step is taken back, those not reached included: their staged files go.
            noteUndo(recordPath);
            undone = undoSteps(steps, recordPath);
            return moved;
        }
    }
    return Status::success();
}

void removeStaged(const QList<CommitStep>& steps) {
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        if (step->folder)
            removeTree(step->from);
        else
            QFile::remove(step->from);
    }
}

void removeBackups(const QList<CommitStep>& steps) {
    for (const CommitStep& step : steps)
        if (!step.backup.isEmpty())
            QFile::remove(step.backup);
}

Status makeBackup(const QString& path, const QString& backup) {
    if (commitrecord::makeSecondName(path, backup))
        return Status::success();
    // No second names here (FAT, some shares): a copy, on disk before any move.
    QFile::remove(backup);
    if (!QFile::copy(path, backup))
        return fileFailure("write", backup, QStringLiteral("the old file cannot be kept aside"));
    QFile copy(backup);
    if (copy.open(QIODevice::ReadWrite))
        commitrecord::syncFile(copy);
    return Status::success();
}

bool isCommitRecordName(const QString& fileName) {
    return fileName.startsWith(RecordPrefix);
}

RecoveredCommits recoverCommits(const QString& folder) {
    RecoveredCommits recovered;
    const QDir dir(folder);
    // A record a program was killed making (".velmarix-commit-….tmp-PID-…") goes as any
    // temporary file does.
    removeLeftTemporaries(folder);
    for (const QString& name : dir.entryList({RecordPrefix + QLatin1Char('*')},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.contains(QLatin1String(".tmp-")))
            continue; // a running program's record in the making
        const QString record = dir.filePath(name);
        // Held: its program still runs, or another program is recovering it.
        const std::unique_ptr<LockedFile> held = LockedFile::take(record);
        if (!held)
            continue;
        const RecordRead read = readRecord(record);
        if (!read.ours)
            continue;
        bool whole = true;
        if (read.restored) {
            removeStaged(read.steps);
            ++recovered.undone;
        } else if (read.undoing) {
            whole = undoSteps(read.steps, record);
            ++recovered.undone;
        } else if (read.sealed) {
            bool undone = true;
            if (moveCommitSteps(read.steps, true, record, undone).ok())
                ++recovered.finished;
            else
                ++recovered.undone;
            whole = undone;
        } else {
            removeStaged(read.steps);
            ++recovered.undone;
        }
        if (!whole)
            continue; // tried again by the next program; nothing is lost meanwhile
        syncEverything();
        removeBackups(read.steps);
        held->remove();
    }
    return recovered;
}

} // namespace velmarix
