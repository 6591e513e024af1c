// The client's reading of a server's reply: an option answer, an error, a block.
#include "FuzzInput.h"
#include "tftp/TftpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmarix;
    const QByteArray packet = velmarix::fuzz::bytesOf(data, size);
    (void)tftp::opcodeOf(packet);
    (void)tftp::blockOf(packet);
    // Never more than was asked, and a refusal leaves the classic block size.
    const tftp::OptionAnswer answer = tftp::readOptionAnswer(packet, 1024, 16);
    if (answer.blockSize < tftp::MinBlockSize || answer.blockSize > 1024)
        __builtin_trap();
    if (!answer.refusal.isEmpty() && answer.blockSize != tftp::DefaultBlockSize)
        __builtin_trap();
    if (answer.transferSize &&
        (*answer.transferSize < 0 || *answer.transferSize > tftp::MaxTransferSize))
        __builtin_trap();
    // An error's text is shown to the user: one short line without controls.
    if (const std::optional<tftp::ErrorPacket> error = tftp::parseError(packet)) {
        if (error->message.size() > 200)
            __builtin_trap();
        for (QChar c : error->message)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                __builtin_trap();
    }
    return 0;
}
