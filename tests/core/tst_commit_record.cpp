// A commit of many files (batch, pull, new) cut short: the record left behind is finished or
// undone by the next program, which removes every leftover; a running program's is left alone.

#include "FolderSnapshot.h"
#include "common/AtomicFile.h"
#include "common/CommitRecord.h"
#include "common/LockedFile.h"
#include "projects/ProjectFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace velmarix;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
}

// A process number no process has.
const QString GonePid = QStringLiteral("2147480000");

// PROJECTS with configuration A, and a commit of A's two files and a new configuration N, as
// a program gone at that moment left it: everything staged, the old files aside, the record.
struct CutCommit {
    explicit CutCommit(const QString& projects) : root(projects) {
        put(root + "/A/ParGen.xml", "old A");
        put(root + "/A/bin/bank.bin", "old bank A");
        before = folderSnapshot(root);
        steps = {{at("A/.ParGen.xml.staged-" + GonePid + "-0000000a"), at("A/ParGen.xml"),
                  at("A/.ParGen.xml.backup-" + GonePid + "-0000000a"), false},
                 {at("A/bin/.bank.bin.staged-" + GonePid + "-0000000b"), at("A/bin/bank.bin"),
                  at("A/bin/.bank.bin.backup-" + GonePid + "-0000000b"), false},
                 {at(".N.staged-" + GonePid + "-0000000c"), at("N"), QString(), true}};
        record = at(".velmarix-commit-" + GonePid + "-0000000d");
    }
    QString at(const QString& relative) const { return root + "/" + relative; }

    // The state once every staged file is on disk and the old ones aside.
    void stage() {
        put(steps[0].from, "new A");
        put(steps[1].from, "new bank A");
        put(steps[2].from + "/ParGen.xml", "new N");
        put(steps[2].from + "/bin/bank.bin", "new bank N");
        for (const CommitStep& step : std::as_const(steps))
            if (!step.backup.isEmpty())
                QVERIFY(QFile::copy(step.to, step.backup));
    }
    // What the whole commit makes.
    QMap<QString, QByteArray> after() const {
        QMap<QString, QByteArray> all = before;
        all["A/ParGen.xml"] = "new A";
        all["A/bin/bank.bin"] = "new bank A";
        all["N"] = "folder";
        all["N/ParGen.xml"] = "new N";
        all["N/bin"] = "folder";
        all["N/bin/bank.bin"] = "new bank N";
        return all;
    }
    void move(int count) {
        for (int i = 0; i < count; ++i) {
            if (!steps[i].folder)
                QFile::remove(steps[i].to);
            QVERIFY(QDir().rename(steps[i].from, steps[i].to));
        }
    }
    QByteArray recordText(bool sealed, bool undoing) const {
        QByteArray text = "velmarix-commit 1\n";
        for (const CommitStep& step : steps)
            text += "stage\t" + QUrl::toPercentEncoding(step.from, "/\\:,() ") + '\t' +
                    QUrl::toPercentEncoding(step.to, "/\\:,() ") + '\t' +
                    (step.folder ? "folder" : "file") + '\n';
        for (const CommitStep& step : steps)
            if (!step.backup.isEmpty())
                text += "backup\t" + QUrl::toPercentEncoding(step.to, "/\\:,() ") + '\t' +
                        QUrl::toPercentEncoding(step.backup, "/\\:,() ") + '\n';
        if (sealed)
            text += "commit\n";
        if (undoing)
            text += "undo\n";
        return text;
    }

    QString root;
    QMap<QString, QByteArray> before;
    QList<CommitStep> steps;
    QString record;
};

} // namespace

class TestCommitRecord : public QObject {
    Q_OBJECT
private slots:
    void recovery_data();
    void recovery();
    void anUndoTriedTwiceTakesNothingOfAnothers();
    void aRecordNamingFilesElsewhereIsNotFollowed();
    void runningProgramsRecordIsLeft();
    void newFolderShowsOnlyWhole();
    void leftTemporariesGoOnceTheirProcessIs_data();
    void leftTemporariesGoOnceTheirProcessIs();
};

void TestCommitRecord::recovery_data() {
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<bool>("undoing");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QString>("cut"); // what is left of the record's last line
    QTest::addColumn<bool>("finished");
    QTest::newRow("staging, not sealed") << false << false << 0 << "" << false;
    QTest::newRow("the commit line cut short") << false << false << 0 << "comm" << false;
    QTest::newRow("sealed, nothing moved") << true << false << 0 << "" << true;
    QTest::newRow("sealed, one file moved") << true << false << 1 << "" << true;
    QTest::newRow("sealed, both files moved") << true << false << 2 << "" << true;
    QTest::newRow("sealed, everything moved") << true << false << 3 << "" << true;
    QTest::newRow("undoing, two moved") << true << true << 2 << "" << false;
    QTest::newRow("undoing, everything moved") << true << true << 3 << "" << false;
}

void TestCommitRecord::recovery() {
    QFETCH(bool, sealed);
    QFETCH(bool, undoing);
    QFETCH(int, moved);
    QFETCH(QString, cut);
    QFETCH(bool, finished);
    QTemporaryDir projects;
    CutCommit commit(projects.path());
    commit.stage();
    commit.move(moved);
    put(commit.record, commit.recordText(sealed, undoing) + cut.toLatin1());
    // A configuration still being made is none.
    QVERIFY(!Load_Existing_Configuration(projects.path()).join(',').contains(".N"));

    const RecoveredCommits recovered = recoverCommits(projects.path());
    QCOMPARE(recovered.finished, finished ? 1 : 0);
    QCOMPARE(recovered.undone, finished ? 0 : 1);
    // All old or all new, and nothing else left: no staged file, no backup, no record.
    QCOMPARE(folderSnapshot(projects.path()), finished ? commit.after() : commit.before);
    QCOMPARE(recoverCommits(projects.path()).finished + recoverCommits(projects.path()).undone, 0);
}

// An undo that could not take every step back is tried again by the next program. Meanwhile
// someone made the folder the commit never reached: the second try puts back what the commit
// changed and leaves that folder alone.
void TestCommitRecord::anUndoTriedTwiceTakesNothingOfAnothers() {
    QTemporaryDir projects;
    CutCommit commit(projects.path());
    commit.stage();
    commit.move(2); // both files of A moved; N not reached
    put(commit.record, commit.recordText(true, true));
    // A's first file cannot be put back now: a folder stands in its place.
    QVERIFY(QFile::remove(commit.steps[0].to));
    QVERIFY(QDir().mkpath(commit.steps[0].to + "/in the way"));
    recoverCommits(projects.path());
    QVERIFY(QFileInfo::exists(commit.record)); // kept for another try

    QVERIFY(QDir(commit.steps[0].to).removeRecursively());
    put(commit.at("N/theirs.txt"), "someone else's");
    recoverCommits(projects.path());
    QMap<QString, QByteArray> expected = commit.before;
    expected["N"] = "folder";
    expected["N/theirs.txt"] = "someone else's";
    QCOMPARE(folderSnapshot(projects.path()), expected);
}

// A record whose names do not stand beside their targets (a damaged one, or one of a folder
// copied from elsewhere) is not followed: nothing it names is moved or removed.
void TestCommitRecord::aRecordNamingFilesElsewhereIsNotFollowed() {
    QTemporaryDir projects;
    QTemporaryDir elsewhere;
    CutCommit commit(projects.path());
    commit.stage();
    commit.move(3);
    put(elsewhere.path() + "/precious", "keep me");
    commit.steps[2].from = elsewhere.path() + "/precious";
    put(commit.record, commit.recordText(true, true));
    const QMap<QString, QByteArray> before = folderSnapshot(projects.path());
    recoverCommits(projects.path());
    QCOMPARE(folderSnapshot(projects.path()), before);
    QCOMPARE(folderSnapshot(elsewhere.path()).value("precious"), QByteArray("keep me"));
}

void TestCommitRecord::runningProgramsRecordIsLeft() {
    QTemporaryDir projects;
    CutCommit commit(projects.path());
    commit.stage();
    commit.move(1);
    put(commit.record, commit.recordText(true, false));
    // As its program holds it while it runs.
    std::unique_ptr<LockedFile> running = LockedFile::take(commit.record);
    QVERIFY(running);
    const QMap<QString, QByteArray> now = folderSnapshot(projects.path());
    const RecoveredCommits recovered = recoverCommits(projects.path());
    QCOMPARE(recovered.finished + recovered.undone, 0);
    QCOMPARE(folderSnapshot(projects.path()), now);
    running.reset();
    QCOMPARE(recoverCommits(projects.path()).finished, 1);
    QCOMPARE(folderSnapshot(projects.path()), commit.after());
}

// A configuration a commit makes is not there until it is whole; one not committed leaves
// nothing.
void TestCommitRecord::newFolderShowsOnlyWhole() {
    QTemporaryDir projects;
    const QString root = projects.path();
    put(root + "/A/ParGen.xml", "old A");
    const QMap<QString, QByteArray> before = folderSnapshot(root);
    for (const bool commit : {false, true}) {
        StagedFiles files(root);
        QVERIFY(files.makeFolder(root + "/N").ok());
        QVERIFY(files.makeFolder(root + "/N/bin").ok());
        QVERIFY(files.stage(root + "/N/ParGen.xml", "new N").ok());
        QVERIFY(files.stage(root + "/N/bin/bank.bin", "new bank N").ok());
        QVERIFY(files.stage(root + "/A/ParGen.xml", "new A").ok());
        QCOMPARE(Load_Existing_Configuration(root), QStringList{"A"});
        QVERIFY(!projectFolderExists(root, "N"));
        QVERIFY(!isProjectFolderName(QDir(root)
                                         .entryList({".N.*"}, QDir::Dirs | QDir::Hidden)
                                         .value(0, ".N.staged-1-00000000")));
        if (!commit)
            continue;
        QVERIFY(files.commit().ok());
        QMap<QString, QByteArray> after = before;
        after["A/ParGen.xml"] = "new A";
        after["N"] = "folder";
        after["N/ParGen.xml"] = "new N";
        after["N/bin"] = "folder";
        after["N/bin/bank.bin"] = "new bank N";
        QCOMPARE(folderSnapshot(root), after);
        return;
    }
}

void TestCommitRecord::leftTemporariesGoOnceTheirProcessIs_data() {
    QTest::addColumn<bool>("staged");
#ifdef __linux__ // elsewhere QSaveFile names the temporary file, not we
    QTest::newRow("writeFileAtomically") << false;
#endif
    QTest::newRow("a batch's StagedFiles") << true;
}

// A temporary file a killed writer left goes with the next write into its folder; one of a
// process that still runs (here: this one) stays.
void TestCommitRecord::leftTemporariesGoOnceTheirProcessIs() {
    QFETCH(bool, staged);
    QTemporaryDir folder;
    const QString gone = folder.path() + "/.ParGen.xml.tmp-" + GonePid + "-0123abcd";
    const QString mine = folder.path() + "/.bank.bin.tmp-" +
                         QString::number(QCoreApplication::applicationPid()) + "-0123abcd";
    put(gone, "left");
    put(mine, "being written");
    const QString target = folder.path() + "/ParGen.xml";
    if (staged) {
        StagedFiles files(folder.path());
        QVERIFY(files.stage(target, "new").ok());
        QVERIFY(files.commit().ok());
    } else {
        QVERIFY(writeFileAtomically(target, "new").ok());
    }
    QVERIFY(!QFile::exists(gone));
    QVERIFY(QFile::exists(mine));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QFileInfo(mine).fileName(), "ParGen.xml"}));
}

QTEST_GUILESS_MAIN(TestCommitRecord)
#include "tst_commit_record.moc"
