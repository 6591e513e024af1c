#include "IcmpEcho.h"

// winsock2 must come before windows.h, and the ICMP headers after both.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <cstring>
#include <vector>

namespace velmarix::platform::windows {

EchoResult sendEcho(std::uint32_t address, std::string_view payload, unsigned timeoutMs) {
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return EchoResult::Unavailable;
    // Room for one reply with our data and an ICMP error message, as the API asks.
    std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8 + 64);
    const DWORD count =
        IcmpSendEcho(icmp, static_cast<IPAddr>(address), const_cast<char*>(payload.data()),
                     static_cast<WORD>(payload.size()), nullptr, reply.data(),
                     static_cast<DWORD>(reply.size()), timeoutMs);
    const DWORD error = count == 0 ? GetLastError() : 0;
    IcmpCloseHandle(icmp);
    if (count == 0)
        return error == IP_REQ_TIMED_OUT ? EchoResult::NotAnswered : EchoResult::Unavailable;
    const auto* echo = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
    if (echo->Status != IP_SUCCESS)
        return EchoResult::NotAnswered; // unreachable, TTL expired and the like
    // Only a reply from the address we asked, with our own data, counts.
    const bool ours =
        echo->Address == address && echo->DataSize == payload.size() &&
        (payload.empty() || std::memcmp(echo->Data, payload.data(), payload.size()) == 0);
    return ours ? EchoResult::Answered : EchoResult::NotOurs;
}

} // namespace velmarix::platform::windows
