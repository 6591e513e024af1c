#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

// The TFTP packets both ends read and write (RFC 1350, options of RFC 2347/2348/2349/7440).
namespace velmarix::tftp {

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

// The block sizes RFC 2348 allows.
inline constexpr int MinBlockSize = 8;
inline constexpr int MaxBlockSize = 65464;
inline constexpr int DefaultBlockSize = 512;
// The windows RFC 7440 allows; without the option a transfer is lock-step, a window of 1.
inline constexpr int MinWindowSize = 1;
inline constexpr int MaxWindowSize = 65535;
inline constexpr int DefaultWindowSize = 1;
// The largest tsize either end takes: 18 digits.
inline constexpr qint64 MaxTransferSize = 999'999'999'999'999'999;
// The largest datagram either end reads: a header and the largest block.
inline constexpr int MaxPacketSize = MaxBlockSize + 4;

using Option = std::pair<QString, QString>; // name lower-cased, value

struct Request {
    Opcode opcode;
    QString fileName;
    QString mode;
    QList<Option> options; // as sent, in order
};

std::optional<Request> parseRequest(const QByteArray& packet);
std::uint16_t opcodeOf(const QByteArray& packet);
// Whether a datagram can be a TFTP packet at all: a known opcode and room for its fields.
bool looksLikeTftp(const QByteArray& packet);
std::uint16_t blockOf(const QByteArray& packet);

// The options both ends understand, each taken once (its first appearance) and only when its
// value is a plain decimal number in range; anything else is as if it had not been sent.
struct KnownOptions {
    std::optional<int> blockSize;       // blksize, 8-65464
    std::optional<qint64> transferSize; // tsize, 0-MaxTransferSize
    std::optional<int> windowSize;      // windowsize, 1-65535
};
KnownOptions knownOptions(const QList<Option>& options);

// A plain decimal number of at most 18 digits (no sign, no blanks) within [min, max].
std::optional<qint64> decimalOption(const QString& value, qint64 min, qint64 max);

// The name/value pairs of an OACK; nothing when the packet is not a well-formed OACK.
std::optional<QList<Option>> parseOack(const QByteArray& packet);

// An ERROR packet's code and text; the text is cut to a line's length and its control
// characters shown as "?", since it comes from the network and is shown to the user.
struct ErrorPacket {
    std::uint16_t code = 0;
    QString message;
};
std::optional<ErrorPacket> parseError(const QByteArray& packet);

// A converter serves one transfer at a time: a request while one runs (or an upload it has no
// room for yet) is answered with error 0 and this text. Nothing was started; the same request
// may be made again later.
QString busyText();
QByteArray busyError();
bool isBusyAnswer(const ErrorPacket& packet);

// A server's OACK to a client that asked for blksize (at most `askedBlockSize`), windowsize
// (at most `askedWindowSize`, 0 when not asked) and tsize: only options asked for, each once,
// well-formed, a block and a window no larger than asked. An option the server leaves out is
// not agreed: its default holds. What was agreed, or why the answer is refused.
struct OptionAnswer {
    int blockSize = DefaultBlockSize;
    int windowSize = DefaultWindowSize;
    std::optional<qint64> transferSize;
    QString refusal;
};
OptionAnswer readOptionAnswer(const QByteArray& packet, int askedBlockSize,
                              int askedWindowSize = 0);

QByteArray request(Opcode opcode, const QString& fileName, const QList<Option>& options);
QByteArray data(std::uint16_t block, const QByteArray& payload);
QByteArray ack(std::uint16_t block);
QByteArray error(ErrorCode code, const QString& message);
QByteArray oack(const QList<Option>& options);

} // namespace velmarix::tftp
