// Crash soak: a child process replaces a file over and over and is killed at a random moment;
// the file must then be one of the complete versions, never torn or empty, and after the next
// save nothing else may be left in its folder.
//
//   crash_soak TRIALS [KIND...]     KIND: Velmarix.xml ParGen.xml bank.bin GSD (default: all)
//
// Prints one line per kind with its trials and failures; exits 1 when any trial failed or a
// kind never saw a kill after a finished replacement (then it proved nothing).

#include "FileWriters.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using velmarix::testing::targetOf;
using velmarix::testing::write;
using velmarix::testing::Writer;

namespace {

const std::map<QString, Writer> kKinds = {{QStringLiteral("Velmarix.xml"), Writer::Settings},
                                          {QStringLiteral("ParGen.xml"), Writer::ParGen},
                                          {QStringLiteral("bank.bin"), Writer::Image},
                                          {QStringLiteral("GSD"), Writer::Gsd}};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The complete versions a writer can leave: variants 0, 1 and 2.
std::set<QByteArray> completeVersions(Writer writer) {
    std::set<QByteArray> versions;
    QTemporaryDir scratch;
    for (int variant = 0; variant < 3; ++variant) {
        if (!write(writer, scratch.path(), variant).ok())
            std::abort();
        versions.insert(contents(targetOf(writer, scratch.path())));
    }
    return versions;
}

struct Outcome {
    QString failure;       // empty when the file survived
    bool replaced = false; // the child completed at least one replacement
    bool leftName = false; // killed between naming its file and the rename
};

// Reads one byte the child sends after each finished replacement; false when it fell silent.
bool awaitReplacement(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char done = 0;
    return ::poll(&ready, 1, 30'000) == 1 && ::read(fd, &done, 1) == 1;
}

// Each kill lands a random time into a write, after a random number (0 to 2) of finished
// replacements: a slow disk stretches the writes but cannot keep the kills before the first one.
Outcome trial(Writer writer, const std::set<QByteArray>& versions) {
    QTemporaryDir folder;
    QElapsedTimer oneWrite;
    oneWrite.start();
    if (!write(writer, folder.path(), 0).ok())
        return {QStringLiteral("cannot write the first version")};
    const qint64 writeMicroseconds = std::max<qint64>(oneWrite.nsecsElapsed() / 1000, 50);
    const QByteArray first = contents(targetOf(writer, folder.path()));
    const QStringList before = entries(folder.path());

    int finished[2];
    if (::pipe(finished) != 0)
        return {QStringLiteral("cannot make a pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(finished[0]);
        for (int n = 0;; ++n) {
            (void)write(writer, folder.path(), 1 + n % 2);
            const char done = 1;
            (void)!::write(finished[1], &done, 1);
        }
    }
    ::close(finished[1]);
    if (child < 0) {
        ::close(finished[0]);
        return {QStringLiteral("cannot fork")};
    }
    const int replacementsFirst = static_cast<int>(QRandomGenerator::global()->bounded(3));
    bool childWrote = true;
    for (int r = 0; r < replacementsFirst && childWrote; ++r)
        childWrote = awaitReplacement(finished[0]);
    const auto delay = QRandomGenerator::global()->bounded(writeMicroseconds * 3 / 2 + 1);
    ::usleep(static_cast<useconds_t>(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(finished[0]);
    if (!childWrote)
        return {QStringLiteral("the writer finished no replacement in 30 s")};

    const QByteArray now = contents(targetOf(writer, folder.path()));
    if (versions.count(now) == 0)
        return {QStringLiteral("torn file of %1 bytes").arg(now.size())};
    const bool leftName = entries(folder.path()) != before;
    // What a killed writer left must not pile up: the next save of the file clears it.
    if (!write(writer, folder.path(), 0).ok())
        return {QStringLiteral("the next save failed")};
    if (entries(folder.path()) != before)
        return {QStringLiteral("left behind: %1")
                    .arg(entries(folder.path()).join(QStringLiteral(", ")))};
    return {QString(), now != first, leftName};
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: crash_soak TRIALS [Velmarix.xml|ParGen.xml|bank.bin|GSD...]\n");
        return 2;
    }
    const int trials = std::atoi(argv[1]);
    QStringList kinds;
    for (int i = 2; i < argc; ++i)
        kinds << QString::fromLocal8Bit(argv[i]);
    if (kinds.isEmpty())
        for (const auto& [name, writer] : kKinds)
            kinds << name;

    int failedKinds = 0;
    std::printf("%-14s %8s %9s %9s %9s %s\n", "file", "trials", "replaced", "left name", "failures",
                "first failure");
    for (const QString& kind : kinds) {
        const auto found = kKinds.find(kind);
        if (found == kKinds.end()) {
            std::fprintf(stderr, "crash_soak: unknown kind %s\n", qPrintable(kind));
            return 2;
        }
        const std::set<QByteArray> versions = completeVersions(found->second);
        int failures = 0;
        int replaced = 0;
        int leftNames = 0;
        QString first;
        for (int t = 0; t < trials; ++t) {
            const Outcome outcome = trial(found->second, versions);
            replaced += outcome.replaced;
            leftNames += outcome.leftName;
            if (!outcome.failure.isEmpty() && failures++ == 0)
                first = outcome.failure;
        }
        // Without a kill after a finished replacement, the old file was all it could show.
        if (replaced == 0 && failures++ == 0)
            first = QStringLiteral("no kill came after a finished replacement: nothing was proved");
        std::printf("%-14s %8d %9d %9d %9d %s\n", qPrintable(kind), trials, replaced, leftNames,
                    failures, qPrintable(first));
        std::fflush(stdout);
        failedKinds += failures > 0;
    }
    return failedKinds == 0 ? 0 : 1;
}
