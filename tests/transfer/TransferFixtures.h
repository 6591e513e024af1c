#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A program of the test run on loopback, stopped when the object goes.
class Server {
public:
    ~Server() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(1000);
        }
    }
    QProcess process;
    QTemporaryDir folder; // the device's files
};

// Runs `program` to its end; its exit code, -1 when it did not end in time.
struct Finished {
    int exitCode = -1;
    QByteArray output;
};
inline Finished runToEnd(const QString& program, const QStringList& arguments,
                         int limitMs = 60000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAll()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// Our simulator on `address`:2007, ready when it says it listens.
inline bool startSimulator(Server& server, const QString& address) {
    server.process.setProcessChannelMode(QProcess::MergedChannels);
    server.process.start(QStringLiteral(VELMARIX_SIM),
                         {"--listen", address + ":2007", "--dir", server.folder.path()});
    if (!server.process.waitForReadyRead(5000))
        return false;
    return server.process.readLine().startsWith("kt40853-sim listening");
}

// Debian's tftpd-hpa on `address`:2007, serving and accepting files in its folder. Ready when
// it answers a read request.
inline bool startTftpdHpa(Server& server, const QString& address) {
    const QString tftpd =
        QStandardPaths::findExecutable("in.tftpd", {"/usr/sbin", "/sbin", "/usr/bin"});
    if (tftpd.isEmpty())
        return false;
    QFile::setPermissions(server.folder.path(), QFileDevice::Permissions(0x7777));
    server.process.start(tftpd, {"--foreground", "--address", address + ":2007", "--create",
                                 "--user", "root", "--secure", server.folder.path()});
    if (!server.process.waitForStarted(3000))
        return false;
    for (int i = 0; i < 100; ++i) {
        // 68: the server answered "file not found".
        if (runToEnd("curl", {"-s", "tftp://" + address + ":2007/nothing-here"}, 3000).exitCode ==
            68)
            return true;
        QTest::qWait(50);
    }
    return false;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A raw UDP peer of a TFTP server at `address`:2007, for packets no client would send and for
// acting the client step by step. Once a packet has come back, it talks to the port that sent
// it (the transfer's own).
class RawTftpPeer {
public:
    explicit RawTftpPeer(const QString& address) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        server_.sin_family = AF_INET;
        server_.sin_port = htons(2007);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &server_.sin_addr);
    }
    ~RawTftpPeer() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawTftpPeer(const RawTftpPeer&) = delete;
    RawTftpPeer& operator=(const RawTftpPeer&) = delete;

    bool send(const QByteArray& packet) {
        const sockaddr_in& to = transfer_ ? *transfer_ : server_;
        return ::sendto(fd_, packet.constData(), static_cast<size_t>(packet.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(packet.size());
    }
    // The next packet within `waitMs`; empty when none came.
    QByteArray receive(int waitMs) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) != 1)
            return {};
        char packet[70000];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n <= 0)
            return {};
        transfer_ = from;
        return QByteArray(packet, n);
    }

private:
    int fd_;
    sockaddr_in server_{};
    std::optional<sockaddr_in> transfer_;
};
