/*
 * Turns either notation into an inclusive pair of first and last address, then applies one size
 * limit and one filter to both. The result is in ascending order and can be empty when the filter
 * drops the whole range.
 */
#include "plant/AddressRange.h"

#include "devicelink/PingAddress.h"

#include <algorithm>

namespace velmarix {

namespace {

// As many addresses as a /16 holds, the widest prefix accepted, so in practice the limit stops
// only the dash form.
constexpr std::uint64_t kMaxAddresses = 65536;

} // namespace

Result<std::vector<std::uint32_t>> parseAddressRange(const QString& text) {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool network = false;
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        const std::optional<std::uint32_t> base = dottedDecimalAddress(text.left(slash));
        const QString length = text.mid(slash + 1);
        const bool digits = !length.isEmpty() && length.size() <= 2 &&
                            std::all_of(length.begin(), length.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        // Two digits at most cannot overflow. Anything else becomes 0, which the lower bound of 16
        // refuses.
        const int bits = digits ? length.toInt() : 0;
        if (!base || bits < 16 || bits > 32)
            return Status::failure(
                QStringLiteral("\"%1\" is not A.B.C.D/N with N from 16 to 32.").arg(text));
        const std::uint32_t mask = bits == 32 ? ~std::uint32_t(0) : ~(~std::uint32_t(0) >> bits);
        first = *base & mask;
        last = first | ~mask;
        network = bits <= 30;
    } else if (const qsizetype dash = text.indexOf(u'-'); dash >= 0) {
        const std::optional<std::uint32_t> from = dottedDecimalAddress(text.left(dash));
        const std::optional<std::uint32_t> to = dottedDecimalAddress(text.mid(dash + 1));
        if (!from || !to || *to < *from)
            return Status::failure(
                QStringLiteral("\"%1\" is not A.B.C.D-A.B.C.E from a lower to a higher address.")
                    .arg(text));
        first = *from;
        last = *to;
    } else {
        return Status::failure(
            QStringLiteral("\"%1\" is neither A.B.C.D/N nor A.B.C.D-A.B.C.E.").arg(text));
    }
    if (last - first + 1 > kMaxAddresses)
        return Status::failure(
            QStringLiteral("\"%1\" holds more than %2 addresses.").arg(text).arg(kMaxAddresses));
    std::vector<std::uint32_t> addresses;
    addresses.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::uint64_t a = first; a <= last; ++a) {
        const auto address = static_cast<std::uint32_t>(a);
        if (network && (a == first || a == last))
            continue;
        if (canBeOneConverter(address))
            addresses.push_back(address);
    }
    return addresses;
}

} // namespace velmarix
