// The version check over HTTP against a server of the test's own on 127.0.0.1.

#include "HttpTestServer.h"
#include "VersionReplies.h"

#include "platform/HttpGet.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace velmarix;
using namespace std::chrono_literals;

namespace {

// Runs the blocking check on another thread while this one serves.
bool checkAgainst(HttpTestServer& server, std::chrono::milliseconds totalTimeout = 15s) {
    // The URL is taken here, on the server's thread, and copied into the task, so the other thread
    // never touches the server object.
    auto answer = std::async(std::launch::async, [url = server.url(), totalTimeout] {
        return platform::askForNewerVersion(url, {}, totalTimeout);
    });
    // qWait() runs this thread's event loop, where the server accepts and answers. Calling get()
    // straight away would block that loop, and the check could end only by its timeout.
    while (answer.wait_for(0ms) != std::future_status::ready)
        QTest::qWait(5);
    return answer.get();
}

} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void requestAsTheServerExpects();
    void redirectIsNotFollowed();
    void largeBodyIsNotReadWhole();
    void silentServerEndsAsNoUpdate();
    void nothingListening();
    void fromTheCommandLine_data();
    void fromTheCommandLine();
};

void TestVersionCheck::replies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("newer");
    for (const VersionReply& reply : versionReplies())
        QTest::newRow(reply.name) << reply.status << reply.body << reply.newer;
}

// The replies come from a table shared with the window tests. Exactly one request is expected
// whatever the reply, so a bad status or body must not lead to a second try.
void TestVersionCheck::replies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpTestServer server({status, body, {}, false});
    QTEST(checkAgainst(server), "newer");
    QCOMPARE(server.requests.size(), 1);
}

void TestVersionCheck::requestAsTheServerExpects() {
    HttpTestServer server({200, "VER. 1.000", {}, false});
    (void)checkAgainst(server);
    // The count is checked first because front() on an empty list is undefined.
    QCOMPARE(server.requests.size(), 1);
    const QByteArray problems = versionRequestProblems(server.requests.front());
    QVERIFY2(problems.isEmpty(), problems.constData());
}

void TestVersionCheck::redirectIsNotFollowed() {
    HttpTestServer newer({200, "VER. 9.000", {}, false});
    // The redirect's own body also announces 9.000. The answer is false only if the client neither
    // follows the Location nor reads the body of a 302.
    HttpTestServer server(
        {302, "VER. 9.000", {"Location: " + newer.url().toLatin1() + "/"}, false});
    QCOMPARE(checkAgainst(server), false);
    QCOMPARE(newer.connections, 0);
}

void TestVersionCheck::largeBodyIsNotReadWhole() {
    // The body starts with a reply that counts as newer on its own, so false shows that an
    // oversized body is refused as a whole. Fewer than 10,485,760 bytes sent shows that the client
    // stopped reading early.
    HttpTestServer server(
        {200, versionReply("newer").body + QByteArray(10 * 1024 * 1024, ' '), {}, false});
    QCOMPARE(checkAgainst(server), false);
    QVERIFY2(server.bytesSent < 10 * 1024 * 1024, QByteArray::number(server.bytesSent));
}

void TestVersionCheck::silentServerEndsAsNoUpdate() {
    HttpTestServer server({200, {}, {}, true});
    // The server takes the request and stays silent, so the 800 ms limit is what ends the check,
    // and running out of time counts as "no update".
    QCOMPARE(checkAgainst(server, 800ms), false);
    QCOMPARE(server.requests.size(), 1);
}

void TestVersionCheck::nothingListening() {
    quint16 port = 0;
    {
        // A server is opened and closed again to obtain a port on which nothing listens. With no
        // server to keep running, the check can block this thread directly.
        HttpTestServer gone({});
        port = gone.serverPort();
    }
    QCOMPARE(platform::askForNewerVersion(QStringLiteral("http://127.0.0.1:%1").arg(port)), false);
}

void TestVersionCheck::fromTheCommandLine_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    // Scripts can go by the exit code alone: 0 when there is a newer version, 1 when there is
    // none.
    QTest::newRow("newer") << versionReply("newer").body << 0
                           << QByteArray("New Version Available. Click Here for more Details\n");
    QTest::newRow("equal") << versionReply("equal").body << 1
                           << QByteArray("No Update Available\n");
}

void TestVersionCheck::fromTheCommandLine() {
    QFETCH(QByteArray, body);
    HttpTestServer server({200, body, {}, false});
    QTemporaryDir root;
    QProcess cli;
    cli.start(QStringLiteral(VELMARIX_CLI),
              {"--root", root.path(), "version-check", "--server", server.url() + "/"});
    // The macro keeps the event loop running while the tool works, so the server in this process
    // can answer it. waitForFinished() would block both until the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 20000);
    QTEST(cli.exitCode(), "exitCode");
    QTEST(cli.readAllStandardOutput(), "said");
    QCOMPARE(server.requests.size(), 1);
}

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_version_check.moc"
