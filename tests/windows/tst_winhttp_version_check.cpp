// The version check of velmarix-cli.exe, over WinHTTP under Wine, against a server of the test's
// own on 127.0.0.1: the same request as the Linux check, the same answers, and the same refusals
// (no redirect followed, no endless body, no endless wait). Run by run-winhttp-check.sh, which
// says in VELMARIX_WINE and VELMARIX_WINDOWS_CLI how to start the Windows program.

#include "HttpTestServer.h"
#include "VersionReplies.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(HttpTestServer::Reply)

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray said;
};

Outcome checkWithWindowsProgram(const QString& url) {
    QTemporaryDir root;
    QProcess cli;
    cli.start(qEnvironmentVariable("VELMARIX_WINE"),
              {qEnvironmentVariable("VELMARIX_WINDOWS_CLI"), "--root", root.path(), "version-check",
               "--server", url});
    if (!cli.waitForStarted())
        return {};
    // The server answers from this thread's event loop, which must go on meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (cli.state() != QProcess::NotRunning && waited.elapsed() < 60000)
        QTest::qWait(5);
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
        return {};
    }
    return {cli.exitCode(), cli.readAllStandardOutput().replace("\r\n", "\n")};
}

const QByteArray kNoUpdate = "No Update Available\n";

} // namespace

class TestWinHttpVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void requestAsTheServerExpects();
    void redirectIsNotFollowed();
    void largeBodyIsNotReadWhole();
};

void TestWinHttpVersionCheck::initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("VELMARIX_WINDOWS_CLI"), "run by run-winhttp-check.sh");
}

void TestWinHttpVersionCheck::answers_data() {
    QTest::addColumn<HttpTestServer::Reply>("reply");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("newer") << HttpTestServer::Reply{200, versionReply("newer").body, {}, false} << 0
                           << QByteArray("New Version Available. Click Here for more Details\n");
    QTest::newRow("equal") << HttpTestServer::Reply{200, versionReply("equal").body, {}, false} << 1
                           << kNoUpdate;
    QTest::newRow("server error")
        << HttpTestServer::Reply{500, versionReply("newer").body, {}, false} << 1 << kNoUpdate;
    // A server that takes the request and never answers: the check gives up by itself.
    QTest::newRow("silent server") << HttpTestServer::Reply{200, {}, {}, true} << 1 << kNoUpdate;
}

void TestWinHttpVersionCheck::answers() {
    QFETCH(HttpTestServer::Reply, reply);
    HttpTestServer server(reply);
    const Outcome outcome = checkWithWindowsProgram(server.url() + "/");
    QTEST(outcome.exitCode, "exitCode");
    QTEST(outcome.said, "said");
    QCOMPARE(server.requests.size(), 1);
}

void TestWinHttpVersionCheck::requestAsTheServerExpects() {
    HttpTestServer server({200, "VER. 1.000", {}, false});
    (void)checkWithWindowsProgram(server.url());
    QCOMPARE(server.requests.size(), 1);
    const QByteArray problems = versionRequestProblems(server.requests.front());
    QVERIFY2(problems.isEmpty(), problems.constData());
}

void TestWinHttpVersionCheck::redirectIsNotFollowed() {
    HttpTestServer newer({200, "VER. 9.000", {}, false});
    HttpTestServer server(
        {302, "VER. 9.000", {"Location: " + newer.url().toLatin1() + "/"}, false});
    const Outcome outcome = checkWithWindowsProgram(server.url());
    QCOMPARE(outcome.said, kNoUpdate);
    QCOMPARE(newer.connections, 0);
}

void TestWinHttpVersionCheck::largeBodyIsNotReadWhole() {
    HttpTestServer server(
        {200, versionReply("newer").body + QByteArray(10 * 1024 * 1024, ' '), {}, false});
    const Outcome outcome = checkWithWindowsProgram(server.url());
    QCOMPARE(outcome.said, kNoUpdate);
    QVERIFY2(server.bytesSent < 10 * 1024 * 1024, QByteArray::number(server.bytesSent));
}

QTEST_GUILESS_MAIN(TestWinHttpVersionCheck)
#include "tst_winhttp_version_check.moc"
