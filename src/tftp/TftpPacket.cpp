/*
 * Turns TFTP datagrams into typed values and builds the bytes of outgoing ones, keeping no state
 * between calls. Incoming packets are read by opcode first, then split into zero-terminated
 * fields, which become a request, an option list or an error text. Input that does not fit comes
 * back as an empty optional or a refusal text, not an exception. Options are read in two ways:
 * leniently when a client asks for them, strictly when a server answers them. The builders share
 * one pair of append helpers for words and text.
 */
#include "tftp/TftpPacket.h"

#include "common/TerminalText.h"

namespace velmarix::tftp {

namespace {

// What an error text may show of what a peer sent.
constexpr qsizetype kMaxErrorText = 200;

// High byte first, the network's order: 1428 (0x0594) goes out as 05 94.
void appendWord(QByteArray& packet, std::uint16_t value) {
    packet.append(static_cast<char>(value >> 8));
    packet.append(static_cast<char>(value & 0xFF));
}

// A packet too short for the word reads as 0. No opcode is 0, so an opcode check then fails by
// itself; block 0 and error code 0 are real values, so parseError checks the size first.
std::uint16_t wordAt(const QByteArray& packet, qsizetype at) {
    if (packet.size() < at + 2)
        return 0;
    // Where char is signed, a byte such as 0x94 would widen to a negative number and overwrite the
    // high byte; the unsigned casts prevent that.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(packet[at]) << 8 |
                                      static_cast<unsigned char>(packet[at + 1]));
}

// The zero-terminated fields from `at` to the end; nothing when the last is unterminated.
std::optional<QList<QByteArray>> fieldsFrom(const QByteArray& packet, qsizetype at) {
    QList<QByteArray> fields;
    // Nothing after `at` gives an empty list, not a failure, so an OACK without options is
    // well-formed. Two zeros in a row give an empty field, which keeps names and values paired.
    while (at < packet.size()) {
        const qsizetype end = packet.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        fields.append(packet.mid(at, end - at));
        at = end + 1;
    }
    return fields;
}

// Names are lower-cased because the readers compare them with lower-case literals; values stay as
// sent. A name without a value would be dropped, but both callers refuse odd counts first.
QList<Option> optionPairs(const QList<QByteArray>& fields, qsizetype from) {
    QList<Option> options;
    for (qsizetype i = from; i + 1 < fields.size(); i += 2)
        options.append(
            {QString::fromLatin1(fields[i]).toLower(), QString::fromLatin1(fields[i + 1])});
    return options;
}

void appendText(QByteArray& packet, const QString& text) {
    packet.append(text.toLatin1());
    packet.append('\0');
}

} // namespace

std::uint16_t opcodeOf(const QByteArray& packet) {
    return wordAt(packet, 0);
}

// Four bytes are the opcode and one more word.
bool looksLikeTftp(const QByteArray& packet) {
    const std::uint16_t opcode = opcodeOf(packet);
    return packet.size() >= 4 && opcode >= RRQ && opcode <= OACK;
}

// The same two bytes hold an ERROR packet's code, which parseError reads through here.
std::uint16_t blockOf(const QByteArray& packet) {
    return wordAt(packet, 2);
}

std::optional<Request> parseRequest(const QByteArray& packet) {
    const std::uint16_t opcode = opcodeOf(packet);
    if (opcode != RRQ && opcode != WRQ)
        return std::nullopt;
    // File name, mode, then option name and value pairs.
    const std::optional<QList<QByteArray>> fields = fieldsFrom(packet, 2);
    // Name, mode and whole pairs make an even count: "a", "octet", "blksize", "1428" is four
    // fields and one option. The mode's value is left to the caller to judge.
    if (!fields || fields->size() < 2 || fields->size() % 2 != 0 || fields->front().isEmpty())
        return std::nullopt;
    return Request{static_cast<Opcode>(opcode), QString::fromLatin1(fields->at(0)),
                   QString::fromLatin1(fields->at(1)).toLower(), optionPairs(*fields, 2)};
}

std::optional<qint64> decimalOption(const QString& value, qint64 min, qint64 max) {
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the sum below cannot
    // overflow. Leading zeros count as digits.
    if (value.isEmpty() || value.size() > 18)
        return std::nullopt;
    qint64 number = 0;
    for (QChar c : value) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number < min || number > max)
        return std::nullopt;
    return number;
}

KnownOptions knownOptions(const QList<Option>& options) {
    KnownOptions known;
    bool blockSizeSeen = false;
    bool transferSizeSeen = false;
    bool windowSizeSeen = false;
    for (const auto& [name, value] : options) {
        if (name == QLatin1String("blksize") && !blockSizeSeen) {
            // Marked before the value is checked, so a bad first value still uses up the option:
            // blksize "abc" followed by blksize "1024" leaves the block size unset.
            blockSizeSeen = true;
            if (const auto size = decimalOption(value, MinBlockSize, MaxBlockSize))
                known.blockSize = static_cast<int>(*size);
        } else if (name == QLatin1String("tsize") && !transferSizeSeen) {
            transferSizeSeen = true;
            known.transferSize = decimalOption(value, 0, MaxTransferSize);
        } else if (name == QLatin1String("windowsize") && !windowSizeSeen) {
            windowSizeSeen = true;
            if (const auto size = decimalOption(value, MinWindowSize, MaxWindowSize))
                known.windowSize = static_cast<int>(*size);
        }
    }
    return known;
}

std::optional<QList<Option>> parseOack(const QByteArray& packet) {
    if (opcodeOf(packet) != OACK)
        return std::nullopt;
    const std::optional<QList<QByteArray>> fields = fieldsFrom(packet, 2);
    if (!fields || fields->size() % 2 != 0)
        return std::nullopt;
    return optionPairs(*fields, 0);
}

std::optional<ErrorPacket> parseError(const QByteArray& packet) {
    if (opcodeOf(packet) != ERROR || packet.size() < 4)
        return std::nullopt;
    QByteArray text = packet.mid(4);
    // A text without its closing zero is accepted here and runs to the packet's end.
    if (const qsizetype end = text.indexOf('\0'); end >= 0)
        text.truncate(end);
    return ErrorPacket{
        blockOf(packet),
        withControlsAsQuestionMarks(QString::fromLatin1(text.left(kMaxErrorText)).trimmed())};
}

// Unlike knownOptions, one bad, repeated or unknown option refuses the whole answer. With 1428
// asked, an answer of 1024 is agreed and 2048 is refused.
OptionAnswer readOptionAnswer(const QByteArray& packet, int askedBlockSize, int askedWindowSize) {
    const auto refused = [](const QString& why) {
        OptionAnswer refusal;
        refusal.refusal = why;
        return refusal;
    };
    OptionAnswer agreement;
    const std::optional<QList<Option>> options = parseOack(packet);
    if (!options)
        return refused(QStringLiteral("the device's option answer is malformed"));
    bool blockSizeSeen = false;
    bool transferSizeSeen = false;
    bool windowSizeSeen = false;
    for (const auto& [name, value] : *options) {
        if (name == QLatin1String("blksize") && !blockSizeSeen) {
            blockSizeSeen = true;
            const std::optional<qint64> size = decimalOption(value, MinBlockSize, askedBlockSize);
            if (!size)
                return refused(
                    QStringLiteral("the device answered a block size that was not asked"));
            agreement.blockSize = static_cast<int>(*size);
        } else if (name == QLatin1String("windowsize") && !windowSizeSeen && askedWindowSize > 0) {
            // When no window was asked (0), the condition above fails and the option falls through
            // to the last branch, which refuses it.
            windowSizeSeen = true;
            const std::optional<qint64> size = decimalOption(value, MinWindowSize, askedWindowSize);
            if (!size)
                return refused(QStringLiteral("the device answered a window that was not asked"));
            agreement.windowSize = static_cast<int>(*size);
        } else if (name == QLatin1String("tsize") && !transferSizeSeen) {
            transferSizeSeen = true;
            agreement.transferSize = decimalOption(value, 0, MaxTransferSize);
            if (!agreement.transferSize)
                return refused(QStringLiteral("the device answered a malformed transfer size"));
        } else {
            return refused(QStringLiteral("the device answered an option that was not asked"));
        }
    }
    return agreement;
}

QByteArray request(Opcode opcode, const QString& fileName, const QList<Option>& options) {
    QByteArray packet;
    appendWord(packet, opcode);
    appendText(packet, fileName);
    appendText(packet, QStringLiteral("octet"));
    for (const auto& [name, value] : options) {
        appendText(packet, name);
        appendText(packet, value);
    }
    return packet;
}

// An empty payload is valid and gives the bare four-byte header: a file that exactly fills its
// blocks ends with such a packet.
QByteArray data(std::uint16_t block, const QByteArray& payload) {
    QByteArray packet;
    packet.reserve(payload.size() + 4);
    appendWord(packet, DATA);
    appendWord(packet, block);
    packet.append(payload);
    return packet;
}

// Block 0 accepts a write request when no options were agreed.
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
    appendText(packet, message);
    return packet;
}

QString busyText() {
    return QStringLiteral("busy, try again later");
}

QByteArray busyError() {
    return error(NotDefined, busyText());
}

// Code 0 covers every error without a code of its own, so the text must match too. It arrives
// through parseError, so the busy text must stay within kMaxErrorText and free of control
// characters and outer blanks to equal itself.
bool isBusyAnswer(const ErrorPacket& packet) {
    return packet.code == NotDefined && packet.message == busyText();
}

QByteArray oack(const QList<Option>& options) {
    QByteArray packet;
    appendWord(packet, OACK);
    for (const auto& [name, value] : options) {
        appendText(packet, name);
        appendText(packet, value);
    }
    return packet;
}

} // namespace velmarix::tftp
