// kill -9 at a random moment of a batch (its writes in a child of the test's, and velmarix-cli
// batch itself) or of a pull's writes: after the next command that opens the
// workstation (`list`), every configuration file and GSD file is all old or all new, nothing the
// killed writer made is left, and a second batch works. The moments come from a seed
// (VELMARIX_KILL_SEED, else a fixed one), so a failing row can be played again.

#include "FolderSnapshot.h"
#include "batch/Batch.h"
#include "batch/CsvReader.h"
#include "pargen/ParGenFile.h"
#include "plant/ConverterImage.h"
#include "plant/PulledConfigurationFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velmarix;

namespace {

// The batch's writes in a process of the test's, the same run as the program itself, and a
// pull's.
enum class Work { Batch, CliBatch, PullNew, PullReplacing };

QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> all;
    for (const QString top : {"PROJECTS", "gsd"})
        all.insert(folderSnapshot(root + "/" + top, root));
    return all;
}

struct Ran {
    int exitCode = -1;
    QByteArray err;
};

Ran cli(const QString& root, const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral(VELMARIX_CLI), QStringList{"--root", root} + arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {-2, "velmarix-cli did not finish"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

QByteArray imageWithId(int id) {
    ParGenFields fields = parGenDefaultFields();
    fields.slaveId = QString::number(id);
    fields.stationName = QStringLiteral("kt-pulled");
    return imageOfFields(fields);
}

// Six configurations there already, with their GSD files; the batch replaces them and makes
// six more. A pull makes P, or replaces it.
const QByteArray FirstRows = "name,id\nE0,1\nE1,2\nE2,3\nE3,4\nE4,5\nE5,6\n";
const QByteArray SecondRows =
    "name,id\nE0,11\nN0,12\nE1,13\nN1,14\nE2,15\nN2,16\nE3,17\nN3,18\nE4,19\nN4,20\nE5,21\nN5,22\n";

// Writes `rows` into `root` as batch does, once its rows are checked.
bool writeRows(const QString& root, const QByteArray& rows) {
    const Result<QList<CsvRecord>> records = readCsv(QString::fromUtf8(rows));
    if (!records.ok())
        return false;
    const BatchPlan plan = planBatch(records.value(), root + "/PROJECTS", root + "/gsd");
    return plan.refusals.isEmpty() &&
           !writeBatch(plan.entries, root + "/PROJECTS", root + "/gsd").failure;
}

QStringList cliBatch(const QString& root) {
    return {"batch", root + "/rows.csv", "--gsd-dir", root + "/gsd"};
}

bool doWork(Work work, const QString& root) {
    if (work == Work::Batch)
        return writeRows(root, SecondRows);
    if (work == Work::CliBatch)
        return cli(root, cliBatch(root)).exitCode == 0;
    const QByteArray image = imageWithId(work == Work::PullNew ? 30 : 31);
    return writePulledConfiguration(root + "/PROJECTS/P", pullConfiguration(image), image).ok();
}

// The workstation before the work.
void prepare(Work work, const QString& root) {
    QVERIFY(QDir().mkpath(root + "/PROJECTS") && QDir().mkpath(root + "/gsd"));
    QVERIFY(writeRows(root, FirstRows));
    QFile rows(root + "/rows.csv");
    QVERIFY(rows.open(QIODevice::WriteOnly) && rows.write(SecondRows) == SecondRows.size());
    if (work == Work::PullReplacing) {
        const QByteArray image = imageWithId(29);
        QVERIFY(
            writePulledConfiguration(root + "/PROJECTS/P", pullConfiguration(image), image).ok());
    }
}

bool recordLeft(const QString& root) {
    return !QDir(root + "/PROJECTS")
                .entryList({".velmarix-commit-*"}, QDir::Files | QDir::Hidden)
                .isEmpty();
}

} // namespace

class TestCommitKills : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killAtARandomMoment_data();
    void killAtARandomMoment();
    void cleanupTestCase();

private:
    struct Versions {
        QMap<QString, QByteArray> before;
        QMap<QString, QByteArray> after;
        qint64 microseconds = 0; // one run of the work
    };
    QMap<Work, Versions> versions_;
    quint32 seed_ = 40853;
    int trials_ = 0;
    int cutInACommit_ = 0;
    int endedNew_ = 0;
    int endedOld_ = 0;
};

void TestCommitKills::initTestCase() {
    if (const QByteArray given = qgetenv("VELMARIX_KILL_SEED"); !given.isEmpty())
        seed_ = given.toUInt();
    qInfo("seed %u (VELMARIX_KILL_SEED plays it again)", seed_);
    for (const Work work : {Work::Batch, Work::CliBatch, Work::PullNew, Work::PullReplacing}) {
        QTemporaryDir scratch;
        prepare(work, scratch.path());
        Versions& v = versions_[work];
        v.before = snapshot(scratch.path());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(doWork(work, scratch.path()));
        v.microseconds = std::max<qint64>(clock.nsecsElapsed() / 1000, 100);
        v.after = snapshot(scratch.path());
        QVERIFY(v.before != v.after);
    }
}

void TestCommitKills::killAtARandomMoment_data() {
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("trial");
    for (int t = 0; t < 16; ++t)
        QTest::addRow("batch %d", t) << int(Work::Batch) << t;
    for (int t = 0; t < 6; ++t)
        QTest::addRow("velmarix-cli batch %d", t) << int(Work::CliBatch) << 16 + t;
    for (int t = 0; t < 6; ++t)
        QTest::addRow("pull, new %d", t) << int(Work::PullNew) << 22 + t;
    for (int t = 0; t < 6; ++t)
        QTest::addRow("pull --force, replacing %d", t) << int(Work::PullReplacing) << 28 + t;
}

void TestCommitKills::killAtARandomMoment() {
    QFETCH(int, work);
    QFETCH(int, trial);
    const Work what = Work(work);
    const Versions& v = versions_[what];
    QTemporaryDir workstation;
    const QString root = workstation.path();
    prepare(what, root);
    ++trials_;

    // The program's arguments, ready before the fork.
    QList<QByteArray> arguments{VELMARIX_CLI, "--root", QFile::encodeName(root)};
    for (const QString& argument : cliBatch(root))
        arguments << QFile::encodeName(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        const char go = 1;
        (void)!::write(ready[1], &go, 1);
        if (what == Work::CliBatch) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(doWork(what, root) ? 0 : 1);
    }
    ::close(ready[1]);
    pollfd started{ready[0], POLLIN, 0};
    char go = 0;
    QVERIFY(::poll(&started, 1, 10'000) == 1 && ::read(ready[0], &go, 1) == 1);
    ::close(ready[0]);
    // Anywhere from before the first file to past the end of the work.
    QRandomGenerator moments(seed_ + quint32(trial));
    ::usleep(useconds_t(moments.bounded(v.microseconds * 5 / 4 + 1)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    cutInACommit_ += recordLeft(root);

    // The next command finishes or undoes what was cut short.
    const Ran list = cli(root, {"list"});
    QVERIFY2(list.exitCode == 0, list.err.constData());
    const QMap<QString, QByteArray> now = snapshot(root);
    const bool isNew = now == v.after;
    const bool isOld = now == v.before;
    if (!isNew && !isOld) {
        // Each path that is neither its old nor its new self, and the leftovers.
        QStringList odd;
        QStringList paths = now.keys() + v.before.keys() + v.after.keys();
        paths.removeDuplicates();
        for (const QString& path : std::as_const(paths)) {
            const auto at = [&path](const QMap<QString, QByteArray>& m) {
                return m.contains(path) ? std::optional<QByteArray>(m[path]) : std::nullopt;
            };
            if (at(now) != at(v.before) && at(now) != at(v.after))
                odd << path + (now.contains(path) ? QString() : QStringLiteral(" (missing)"));
        }
        int oldOnes = 0;
        for (const QString& path : std::as_const(paths))
            oldOnes += now.value(path) == v.before.value(path) &&
                       v.before.value(path) != v.after.value(path);
        const QString shown = odd.mid(0, 6).join(", ");
        QFAIL(qPrintable(QStringLiteral("neither old nor new (%1 paths old, %2 neither): %3%4")
                             .arg(oldOnes)
                             .arg(odd.size())
                             .arg(shown, odd.size() > 6 ? QStringLiteral(", …") : QString())));
    }
    endedNew_ += isNew;
    endedOld_ += isOld;

    // And the work can be done again: a second batch, or the pull once more.
    if (what == Work::Batch || what == Work::CliBatch) {
        const Ran again = cli(root, cliBatch(root));
        QVERIFY2(again.exitCode == 0, again.err.constData());
    } else {
        QVERIFY(doWork(what, root));
    }
    QCOMPARE(snapshot(root), v.after);
}

void TestCommitKills::cleanupTestCase() {
    qInfo("%d kills, %d cut a commit; %d ended new, %d old", trials_, cutInACommit_, endedNew_,
          endedOld_);
    if (trials_ < 20)
        return; // a few rows asked for by name
    // Kills that never landed inside a commit would have proved nothing.
    QVERIFY2(cutInACommit_ > 0, "no kill landed inside a commit");
    QVERIFY2(endedNew_ > 0 && endedOld_ > 0, "every kill ended the same way");
}

QTEST_GUILESS_MAIN(TestCommitKills)
#include "tst_commit_kills.moc"
