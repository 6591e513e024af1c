// Our TFTP server in this process, with limits short enough for a test and files in memory: how
// long a request nobody follows up keeps its site busy. Each case has a loopback address of its
// own.

#include "LoopbackSocket.h"
#include "tftp/TftpPacket.h"
#include "tftp/TftpServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <thread>

using namespace velmarix;
using namespace velmarix::tftp;
using namespace std::chrono_literals;

namespace {

class BytesSource : public FileSource {
public:
    explicit BytesSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 size() const override { return bytes_.size(); }
    std::variant<QByteArray, Refusal> read(qint64 offset, int length) override {
        return bytes_.mid(offset, length);
    }

private:
    QByteArray bytes_;
};

class ForgettingSink : public FileSink {
public:
    std::optional<Refusal> append(const char*, qsizetype) override { return std::nullopt; }
    std::optional<Refusal> finish() override { return std::nullopt; }
};

// Every name reads as the same 2 000 bytes; uploads are taken and forgotten.
class MemoryStore : public FileStore {
public:
    std::variant<std::unique_ptr<FileSource>, Refusal> openForReading(const QString&) override {
        return std::make_unique<BytesSource>(QByteArray(2000, 'r'));
    }
    std::variant<std::unique_ptr<FileSink>, Refusal>
    openForWriting(const QString&, std::optional<qint64>) override {
        return std::make_unique<ForgettingSink>();
    }
};

// A server at `address`:2007, serving on a thread of its own until the object goes.
class RunningServer {
public:
    RunningServer(const char* address, ServerLimits limits) {
        Result<std::unique_ptr<TftpServer>> listening = TftpServer::listen(
            {{at(address, 2007), std::make_shared<MemoryStore>()}}, [](const QString&) {}, limits);
        if (!listening.ok())
            qFatal("cannot listen at %s: %s", address, qPrintable(listening.error()));
        server_ = std::move(listening.value());
        serving_ = std::jthread([this](std::stop_token stop) { server_->serve(stop); });
    }

private:
    std::unique_ptr<TftpServer> server_;
    std::jthread serving_; // last: stopped and joined before the server goes
};

} // namespace

class TestTftpServer : public QObject {
    Q_OBJECT
private slots:
    void aRequestNobodyFollowsUpHoldsItsSiteOnlyTheFirstAnswerLimit_data();
    void aRequestNobodyFollowsUpHoldsItsSiteOnlyTheFirstAnswerLimit();
};

void TestTftpServer::aRequestNobodyFollowsUpHoldsItsSiteOnlyTheFirstAnswerLimit_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("silent");
    QTest::addColumn<QString>("next");
    QTest::newRow("a write whose first block never comes")
        << request(WRQ, "bank.bin", {}) << "127.0.153.1"
        << "127.0.153.2"
        << "127.0.153.3";
    QTest::newRow("a read whose first block is never acknowledged")
        << request(RRQ, "bank.bin", {}) << "127.0.153.4"
        << "127.0.153.5"
        << "127.0.153.6";
}

// A client asks and never answers, its socket kept open: the site is busy for about the
// first-answer limit (half a second here), not the silence limit (eight), and then takes the
// next client's request.
void TestTftpServer::aRequestNobodyFollowsUpHoldsItsSiteOnlyTheFirstAnswerLimit() {
    QFETCH(QByteArray, request);
    QFETCH(QString, server);
    QFETCH(QString, silent);
    QFETCH(QString, next);
    ServerLimits limits;
    limits.channel.firstAnswer = 500ms;
    limits.channel.silence = 8s;
    const RunningServer running(qPrintable(server), limits);
    const Endpoint site = at(qPrintable(server), 2007);

    const UdpSocket asker = socketAt(qPrintable(silent));
    QVERIFY(asker.sendTo(request, site));
    QElapsedTimer held;
    held.start();
    const std::optional<Datagram> begun = asker.receive(3s).datagram;
    QVERIFY(begun);
    QVERIFY(opcodeOf(begun->bytes) != ERROR);

    // Asked every tenth of a second, "busy" until the site is free.
    const UdpSocket other = socketAt(qPrintable(next));
    bool started = false;
    while (!started && held.elapsed() < 4000) {
        QVERIFY(other.sendTo(request, site));
        const std::optional<Datagram> answer = other.receive(100ms).datagram;
        started = answer && opcodeOf(answer->bytes) != ERROR;
    }
    QVERIFY2(started, "the site was still busy after 4 s, half the silence limit");
    QVERIFY2(held.elapsed() >= 400, qPrintable(QString::number(held.elapsed())));
}

QTEST_GUILESS_MAIN(TestTftpServer)
#include "tst_tftp_server.moc"
