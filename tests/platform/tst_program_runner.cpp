// Which process group a started program joins: its own for the configurator (so the updater
// outlives a signal meant for us), ours for the command-line tool (so Ctrl-C ends both).

#include "platform/ProgramRunner.h"

#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace velmarix::platform;

class TestProgramRunner : public QObject {
    Q_OBJECT
private slots:
    void processGroup_data();
    void processGroup();
};

void TestProgramRunner::processGroup_data() {
    QTest::addColumn<bool>("ourGroup");
    QTest::newRow("configurator: a group of its own") << false;
    QTest::newRow("command line: our group") << true;
}

void TestProgramRunner::processGroup() {
    QFETCH(bool, ourGroup);
    const QStringList arguments{QStringLiteral("30")};
    std::optional<ProgramRunner> sleeper =
        ourGroup ? ProgramRunner::startInOurGroup(QStringLiteral("/bin/sleep"), arguments)
                 : ProgramRunner::start(QStringLiteral("/bin/sleep"), arguments);
    QVERIFY(sleeper);
    const pid_t pid = static_cast<pid_t>(sleeper->processId());
    const pid_t group = ::getpgid(pid);
    ::kill(pid, SIGKILL);
    QTRY_VERIFY(sleeper->hasEnded());
    QCOMPARE(group == ::getpgrp(), ourGroup);
    if (!ourGroup)
        QCOMPARE(group, pid);
}

QTEST_GUILESS_MAIN(TestProgramRunner)
#include "tst_program_runner.moc"
