// The socket's part that is the same on every system: the simulated network's losses and
// repeats (DatagramFaults) around each twin's own send and receive (UdpSocketPosix.cpp,
// UdpSocketWindows.cpp).

#include "tftp/UdpSocket.h"

#include "common/Ipv4Text.h"
#include "tftp/DatagramFaults.h"

namespace velmarix::tftp {

QString Endpoint::text() const {
    return QStringLiteral("%1:%2").arg(dottedText(address)).arg(port);
}

bool UdpSocket::sendTo(const QByteArray& packet, Endpoint to) const {
    if (faults_) {
        if (faults_->lose())
            return true; // as far as the sender can tell, it went
        if (faults_->repeat())
            sendOnce(packet, to);
    }
    return sendOnce(packet, to);
}

Received UdpSocket::receive(std::chrono::milliseconds wait) const {
    Received received = receiveOnce(wait);
    if (received.datagram && faults_ && faults_->lose())
        return {};
    return received;
}

} // namespace velmarix::tftp
