/*
 * Declares the packet kinds, a parsed request and the functions that read and build packets; all
 * of them work on plain byte arrays, so sending and receiving is left to the caller.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

// The TFTP packets the simulator reads and writes (RFC 1350, options of RFC 2347/2348/2349).
namespace velmarix::sim::tftp {

// The values are the ones on the wire. The enum is unscoped so that its names compare directly
// with what opcodeOf returns.
enum Opcode : std::uint16_t { RRQ = 1, WRQ = 2, DATA = 3, ACK = 4, ERROR = 5, OACK = 6 };

enum ErrorCode : std::uint16_t {
    NotDefined = 0,
    FileNotFound = 1,
    AccessViolation = 2,
    DiskFull = 3,
    IllegalOperation = 4,
    UnknownTransferId = 5,
    OptionRefused = 8,
};

struct Request {
    Opcode opcode;
    QString fileName;
    QString mode;
    // Pairs of name and value in the order the client sent them, duplicates included.
    QList<std::pair<QString, QString>> options; // names lower-cased
};

std::optional<Request> parseRequest(const QByteArray& packet);
std::uint16_t opcodeOf(const QByteArray& packet);
std::uint16_t blockOf(const QByteArray& packet);

QByteArray data(std::uint16_t block, const QByteArray& payload);
QByteArray ack(std::uint16_t block);
QByteArray error(ErrorCode code, const QString& message);
QByteArray oack(const QList<std::pair<QString, QString>>& options);

} // namespace velmarix::sim::tftp
