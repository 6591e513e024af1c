/*
 * Turns TFTP packets into values and back, without any socket or state. Numbers travel as 16-bit
 * words with the high byte first, which appendWord and wordAt handle for all packet kinds. Texts
 * are Latin-1 and end with a zero byte.
 */
#include "TftpPacket.h"

namespace velmarix::sim::tftp {

namespace {

void appendWord(QByteArray& packet, std::uint16_t value) {
    packet.append(static_cast<char>(value >> 8));
    packet.append(static_cast<char>(value & 0xFF));
}

// Too short a packet reads as 0. That is no opcode, but it is a valid block number, so callers of
// blockOf must check the length themselves.
std::uint16_t wordAt(const QByteArray& packet, qsizetype at) {
    if (packet.size() < at + 2)
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(packet[at]) << 8 |
                                      static_cast<unsigned char>(packet[at + 1]));
}

} // namespace

std::uint16_t opcodeOf(const QByteArray& packet) {
    return wordAt(packet, 0);
}

std::uint16_t blockOf(const QByteArray& packet) {
    return wordAt(packet, 2);
}

// After the opcode, a request for bank.bin in octet mode with blksize 1024 splits into four
// fields; the first two are name and mode, the others one option pair. An odd count means a name
// without its value, and the whole request is refused.
std::optional<Request> parseRequest(const QByteArray& packet) {
    const std::uint16_t opcode = opcodeOf(packet);
    if (opcode != RRQ && opcode != WRQ)
        return std::nullopt;
    // Zero-terminated fields: file name, mode, then option name and value pairs.
    QList<QByteArray> fields;
    qsizetype at = 2;
    while (at < packet.size()) {
        const qsizetype end = packet.indexOf('\0', at);
        if (end < 0)
            return std::nullopt; // an unterminated field
        fields.append(packet.mid(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 2 || fields.size() % 2 != 0 || fields[0].isEmpty())
        return std::nullopt;
    // Mode and option names are lower-cased so that callers can compare them exactly; the file
    // name and the option values keep their case.
    Request request{static_cast<Opcode>(opcode),
                    QString::fromLatin1(fields[0]),
                    QString::fromLatin1(fields[1]).toLower(),
                    {}};
    for (qsizetype i = 2; i + 1 < fields.size(); i += 2)
        request.options.append(
            {QString::fromLatin1(fields[i]).toLower(), QString::fromLatin1(fields[i + 1])});
    return request;
}

QByteArray data(std::uint16_t block, const QByteArray& payload) {
    QByteArray packet;
    appendWord(packet, DATA);
    appendWord(packet, block);
    packet.append(payload);
    return packet;
}

QByteArray ack(std::uint16_t block) {
    QByteArray packet;
    appendWord(packet, ACK);
    appendWord(packet, block);
    return packet;
}

QByteArray error(ErrorCode code, const QString& message) {
    QByteArray packet;
    appendWord(packet, ERROR);
    appendWord(packet, code);
    packet.append(message.toLatin1());
    packet.append('\0');
    return packet;
}

QByteArray oack(const QList<std::pair<QString, QString>>& options) {
    QByteArray packet;
    appendWord(packet, OACK);
    for (const auto& [name, value] : options) {
        packet.append(name.toLatin1());
        packet.append('\0');
        packet.append(value.toLatin1());
        packet.append('\0');
    }
    return packet;
}

} // namespace velmarix::sim::tftp
