#include "platform/HttpGet.h"

#include "versioncheck/VersionCheck.h"

#include <algorithm>

namespace velmarix::platform {

bool askForNewerVersion(const QString& server, std::function<bool()> abandon,
                        std::chrono::milliseconds totalTimeout) {
    HttpGetRequest request;
    request.totalTimeout = totalTimeout;
    // A total of 2000 ms lowers the 5000 ms connect limit to 2000; the default 15 seconds leaves
    // it at 5000.
    request.connectTimeout = std::min(request.connectTimeout, totalTimeout);
    request.url = versionQueryUrl(server);
    request.headers = versionQueryHeaders();
    // An empty function leaves the request's default in place, since checkAbandon calls it
    // untested and an empty std::function throws.
    if (abandon)
        request.abandon = std::move(abandon);
    const std::optional<QByteArray> reply = httpGet(request);
    // The reply is text; a server of ours sends ASCII, anything else is no version anyway.
    return reply && replyOffersNewerVersion(QString::fromLatin1(*reply));
}

} // namespace velmarix::platform
