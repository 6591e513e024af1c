#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
