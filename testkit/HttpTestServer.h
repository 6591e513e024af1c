/*
 * Listens on a loopback port, gathers what a client sends until a blank line ends the request
 * head, records it and hands out one canned reply. The constructor already listens, so url() holds
 * as soon as the object exists. Everything after that happens in socket signals, so the server's
 * thread must run an event loop while the client waits.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 for the version check: it records each request and answers
// with the reply it was given, or never answers.
class HttpTestServer : public QTcpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QByteArray> headers; // extra "Name: value" lines
        bool silent = false;       // accept, read, never answer
    };

    explicit HttpTestServer(Reply reply) : reply_(std::move(reply)) {
        // Port 0 lets the system choose a free port, which url() reads back through serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so nothing is recorded before the
                    // blank line is there.
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    requests.append(buffer_);
                    buffer_.clear();
                    if (!reply_.silent)
                        answer(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket,
                        [this](qint64 n) { bytesSent += n; });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    QList<QByteArray> requests;
    int connections = 0;
    qint64 bytesSent = 0;

private:
    void answer(QTcpSocket* socket) {
        QByteArray head = "HTTP/1.0 " + QByteArray::number(reply_.status) + " Reason\r\n";
        head += "Content-Length: " + QByteArray::number(reply_.body.size()) + "\r\n";
        for (const QByteArray& header : reply_.headers)
            head += header + "\r\n";
        socket->write(head + "\r\n");
        socket->write(reply_.body);
        // Closes only after the bytes written above have gone out, so the body arrives in full.
        socket->disconnectFromHost();
    }

    Reply reply_;
    QByteArray buffer_;
};
