// Echo requests on Windows: IcmpSendEcho (windows/IcmpEcho.cpp), which needs no administrator
// rights.

#include "platform/Pinger.h"

#include "windows/IcmpEcho.h"

#include <QElapsedTimer>

#include <winsock2.h>

namespace velmarix::platform {

namespace {

// The ICMP helper does the matching of replies itself; see windows/IcmpEcho.cpp.
class WindowsPinger : public Pinger {
public:
    // The sequence number goes unused: sendEcho takes none and matches replies by address and
    // payload.
    EchoOutcome echo(std::uint32_t address, const QByteArray& payload, std::uint16_t,
                     std::chrono::milliseconds wait) override {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // Retries share one budget: with a wait of 1000 ms and a foreign reply after 300, the
            // next sendEcho gets at most 700.
            const auto left = wait.count() - clock.elapsed();
            if (left <= 0)
                return EchoOutcome::NotAnswered;
            switch (windows::sendEcho(htonl(address),
                                      std::string_view(payload.constData(), payload.size()),
                                      static_cast<unsigned>(left))) {
            case windows::EchoResult::Answered:
                return EchoOutcome::Answered;
            case windows::EchoResult::NotAnswered:
                return EchoOutcome::NotAnswered;
            // Resumes the for loop, so a new request goes out while time is left.
            case windows::EchoResult::NotOurs:
                continue;
            case windows::EchoResult::Unavailable:
                return EchoOutcome::Failed;
            }
        }
    }
};

} // namespace

std::unique_ptr<Pinger> openSystemPingerTelling(QString& whyNot) {
    whyNot.clear();
    // Nothing is opened yet: sendEcho opens the ICMP helper for each request, so its absence shows
    // as Failed from echo, not as null here.
    return std::make_unique<WindowsPinger>();
}

} // namespace velmarix::platform
