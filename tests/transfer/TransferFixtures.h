#pragma once

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A valid image whose only change from the reset values is its PROFIBUS address.
inline QByteArray validImage(int slaveId = 3) {
    velmarix::ConfigRecord record;
    velmarix::Reset_Config(record);
    record.Slave_ID = static_cast<std::uint8_t>(slaveId);
    return velmarix::imageOf(record);
}

// Bytes that look like firmware, the same for the same seed.
inline QByteArray firmwareBytes(int size, quint32 seed = 40853) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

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
    QByteArray output; // standard output, and standard error with it unless kept apart
    QByteArray errors; // standard error, when kept apart
};
enum class Channels { Merged, Apart };
inline Finished runToEnd(const QString& program, const QStringList& arguments, int limitMs = 60000,
                         Channels channels = Channels::Merged) {
    QProcess p;
    if (channels == Channels::Merged)
        p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ended = p.waitForFinished(limitMs);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray output = p.readAllStandardOutput();
    return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, output,
            channels == Channels::Apart ? p.readAllStandardError() : QByteArray()};
}

// Our simulator on `address`:`port`, ready when it says it listens; `more` are further options
// (--no-options).
inline bool startSimulator(Server& server, const QString& address, int port = 2007,
                           const QStringList& more = {}) {
    server.process.setProcessChannelMode(QProcess::MergedChannels);
    server.process.start(QStringLiteral(VELMARIX_SIM),
                         QStringList{"--listen", address + ":" + QString::number(port), "--dir",
                                     server.folder.path()} +
                             more);
    if (!server.process.waitForReadyRead(5000))
        return false;
    return server.process.readLine().startsWith("kt40853-sim listening");
}

// Ready when it answers a read request with "file not found" (curl's 68); false as soon as the
// server has ended, rather than asking a port nobody serves for minutes.
inline bool answersTftp(const QString& address, const QProcess& server) {
    for (int i = 0; i < 100; ++i) {
        if (server.state() == QProcess::NotRunning)
            return false;
        if (runToEnd("curl", {"-s", "--max-time", "1", "tftp://" + address + ":2007/nothing-here"},
                     3000)
                .exitCode == 68)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Debian's tftpd-hpa on `address`:2007, serving and accepting files in its folder; nothing
// when the in.tftpd found is another server (atftpd's package installs one of that name).
inline QString startTftpdHpa(Server& server, const QString& address) {
    const QString tftpd =
        QStandardPaths::findExecutable("in.tftpd", {"/usr/sbin", "/sbin", "/usr/bin"});
    if (tftpd.isEmpty())
        return QStringLiteral("in.tftpd is missing (package tftpd-hpa)");
    if (!runToEnd(tftpd, {"-V"}, 3000).output.startsWith("tftp-hpa "))
        return QStringLiteral("%1 is not tftpd-hpa").arg(tftpd);
    if (::geteuid() != 0)
        return QStringLiteral("tftpd-hpa serves as the user root here, which needs root");
    server.process.setProcessChannelMode(QProcess::MergedChannels);
    QFile::setPermissions(server.folder.path(), QFileDevice::Permissions(0x7777));
    server.process.start(tftpd, {"--foreground", "--address", address + ":2007", "--create",
                                 "--user", "root", "--secure", server.folder.path()});
    if (!server.process.waitForStarted(3000) || !answersTftp(address, server.process))
        return QStringLiteral("tftpd-hpa did not start: %1")
            .arg(QString::fromLocal8Bit(server.process.readAll()));
    return {};
}

// Debian's atftpd, unpacked into the build folder (tools/fetch-atftpd.sh), on `address`:2007.
inline QString startAtftpd(Server& server, const QString& address) {
    const QString atftpd = QStringLiteral(VELMARIX_ATFTPD);
    if (!QFileInfo(atftpd).isExecutable())
        return QStringLiteral("%1 is missing (tools/fetch-atftpd.sh)").arg(atftpd);
    if (::geteuid() != 0)
        return QStringLiteral("atftpd serves as the user root here, which needs root");
    QFile::setPermissions(server.folder.path(), QFileDevice::Permissions(0x7777));
    server.process.setProcessChannelMode(QProcess::MergedChannels);
    server.process.start(atftpd, {"--daemon", "--no-fork", "--port", "2007", "--bind-address",
                                  address, "--user", "root", "--group", "root", "--logfile", "-",
                                  server.folder.path()});
    if (!server.process.waitForStarted(3000) || !answersTftp(address, server.process))
        return QStringLiteral("atftpd did not start: %1")
            .arg(QString::fromLocal8Bit(server.process.readAll()));
    return {};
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
    // From `local` when given (another loopback address than the system would pick).
    explicit RawTftpPeer(const QString& address, const QString& local = {})
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        server_.sin_family = AF_INET;
        server_.sin_port = htons(2007);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &server_.sin_addr);
        if (!local.isEmpty()) {
            sockaddr_in own{};
            own.sin_family = AF_INET;
            ::inet_pton(AF_INET, local.toLatin1().constData(), &own.sin_addr);
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&own), sizeof own);
        }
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
    // Sends to the port another peer's transfer runs on, as a stranger to that transfer.
    bool sendInto(const RawTftpPeer& other, const QByteArray& packet) {
        if (!other.transfer_)
            return false;
        return ::sendto(fd_, packet.constData(), static_cast<size_t>(packet.size()), 0,
                        reinterpret_cast<const sockaddr*>(&*other.transfer_),
                        sizeof *other.transfer_) == static_cast<ssize_t>(packet.size());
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

// Acknowledges block after block from `block` on, passing over repeats (the simulator sends a
// block again when an ACK is late); the file's bytes from `block` on, empty when it stalls.
inline QByteArray readRest(RawTftpPeer& peer, QByteArray block, int blockSize) {
    QByteArray received = block.mid(4);
    const auto numberOf = [](const QByteArray& packet) {
        return (static_cast<unsigned char>(packet[2]) << 8) | static_cast<unsigned char>(packet[3]);
    };
    while (block.size() == blockSize + 4) {
        const int expected = (numberOf(block) + 1) & 0xFFFF;
        if (!peer.send(QByteArray("\0\4", 2) + block.mid(2, 2)))
            return {};
        QByteArray next;
        do {
            next = peer.receive(3000);
            if (next.size() < 4)
                return {};
        } while (numberOf(next) != expected);
        block = next;
        received += block.mid(4);
    }
    peer.send(QByteArray("\0\4", 2) + block.mid(2, 2));
    return received;
}

// Keeps the converter at `address`:2007 busy: an upload whose first block never comes, the way
// a client that went away leaves it. release() gives it up with an error packet, and the
// converter is free at once, holding what it held.
class BusyHolder {
public:
    explicit BusyHolder(const QString& address) : peer_(address) {}
    bool hold() {
        return peer_.send(QByteArray("\0\2bank.bin\0octet\0", 17)) &&
               peer_.receive(3000) == QByteArray("\0\4\0\0", 4);
    }
    void release() { peer_.send(QByteArray("\0\5\0\0released\0", 13)); }

private:
    RawTftpPeer peer_;
};
