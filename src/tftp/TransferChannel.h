#pragma once

#include "tftp/ReplyRateLimit.h"
#include "tftp/RetransmitTimer.h"
#include "tftp/TftpPacket.h"
#include "tftp/UdpSocket.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace velmarix::tftp {

struct ChannelLimits {
    // Until the peer first answers (a silent address is given up soon).
    std::chrono::milliseconds firstAnswer{5000};
    // How long the peer may go without moving the transfer on (no new block, no new ACK)
    // before it counts as gone. A transfer has no limit as a whole: a slow link that keeps
    // moving finishes.
    std::chrono::milliseconds silence{10000};
    // Sends of one packet without an answer before the peer counts as gone.
    int maxSends = 12;
};

// What waiting for the peer ended with.
struct Awaited {
    enum class Kind {
        Accepted,
        PeerError,
        Silent,
        NoServer, // the peer's port was answered "unreachable": nobody serves TFTP there
        Stopped,
    };
    Kind kind = Kind::Silent;
    QByteArray packet; // Accepted
    ErrorPacket error; // PeerError
    int sends = 0;     // how often the packets went before the answer (0: it came unasked)
};

// How a transfer stands for a listener that gives up requests nobody follows up.
enum class Standing { Waiting, Answered, GivenUp };

// One end of a transfer: its socket, the peer's transfer ID and the retransmissions. Every
// packet from another address or port than the peer's is discarded; a TFTP packet among them
// is answered with error 5 (RFC 1350, section 4), at a bounded rate. The transfer goes on, and
// such packets and stray short ones cost it no try.
class TransferChannel {
public:
    // With `peerFixed` false the first packet goes to the server's well-known port, and the
    // first answer from the server's address fixes the port of the transfer. Either way the
    // peer has the first-answer limit until it has answered anything: a server's client whose
    // port is known from its request may still never answer.
    TransferChannel(UdpSocket socket, Endpoint peer, bool peerFixed, ChannelLimits limits,
                    std::function<bool()> keepGoing);

    using Accept = std::function<bool(const QByteArray&)>;
    // Whether an exchange sends its packets at once or first waits one time-out for the peer.
    enum class Start { Send, Wait };
    // Sends `packet` and waits for an answer that `accept` takes, sending it again on silence.
    Awaited exchange(const QByteArray& packet, const Accept& accept);
    // The same for a window of packets, sent together and again together on silence; its
    // round trip is timed from the first packet to the answer. With Start::Wait the packets go
    // only after a time-out (a receiver that awaits the rest of a window).
    Awaited exchange(const QList<QByteArray>& packets, const Accept& accept, Start start);
    // Sends once, answered or not (a last ACK, an error).
    void send(const QByteArray& packet) const;
    // Called just before an error packet ends the transfer: the peer may ask anew the moment it
    // has it, so whatever the transfer holds is given up first.
    void beforeEnding(std::function<void()> giveUp) { giveUp_ = std::move(giveUp); }
    // Stays a few of our own time-outs after the last packet, answering each repeat of the
    // peer's last one (it lost our answer) with `answer`.
    void dally(const std::function<bool(const QByteArray&)>& isRepeat, const QByteArray& answer);
    // How long that stay is: three of our time-outs as they stand, at most the longest one.
    std::chrono::steady_clock::duration dallyStay() const;

    Endpoint peer() const { return peer_; }
    // Moved from Waiting to Answered once the peer has answered anything the transfer took:
    // from then on it is a transfer under way, not a request nobody may ever follow up. Another
    // thread may move it from Waiting to GivenUp instead; whichever comes first holds.
    void tellAnswered(std::atomic<Standing>* standing) { standing_ = standing; }
    // The socket, for whoever waits on after the transfer; the channel is of no use after.
    UdpSocket takeSocket() { return std::move(socket_); }

private:
    using Clock = std::chrono::steady_clock;
    struct FromPeer {
        std::optional<Datagram> datagram;
        bool unreachable = false;
    };
    // The peer's packet, or why there is none; foreign and stray packets are handled here.
    FromPeer receiveFromPeer(Clock::time_point until);
    void answerStranger(const Datagram& datagram);

    UdpSocket socket_;
    Endpoint peer_;
    bool peerFixed_;
    bool answered_ = false;
    ChannelLimits limits_;
    std::function<bool()> keepGoing_;
    std::function<void()> giveUp_;
    std::atomic<Standing>* standing_ = nullptr;
    RetransmitTimer timer_;
    ReplyRateLimit strangerReplies_;
    Clock::time_point started_ = Clock::now();
};

} // namespace velmarix::tftp
