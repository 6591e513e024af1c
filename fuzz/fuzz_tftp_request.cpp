// The server's reading of a TFTP request from any datagram.
#include "FuzzInput.h"
#include "tftp/TftpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmarix;
    const QByteArray packet = velmarix::fuzz::bytesOf(data, size);
    const std::optional<tftp::Request> request = tftp::parseRequest(packet);
    if (!request)
        return 0;
    // A request names a file, and its fields hold no terminator.
    if (request->fileName.isEmpty() || request->fileName.contains(QChar(0)) ||
        request->mode.contains(QChar(0)))
        __builtin_trap();
    for (const auto& [name, value] : request->options)
        if (name.contains(QChar(0)) || value.contains(QChar(0)))
            __builtin_trap();
    // Options are taken once and only when well-formed.
    const tftp::KnownOptions known = tftp::knownOptions(request->options);
    if (known.blockSize &&
        (*known.blockSize < tftp::MinBlockSize || *known.blockSize > tftp::MaxBlockSize))
        __builtin_trap();
    if (known.transferSize &&
        (*known.transferSize < 0 || *known.transferSize > tftp::MaxTransferSize))
        __builtin_trap();
    (void)tftp::oack(request->options);
    return 0;
}
