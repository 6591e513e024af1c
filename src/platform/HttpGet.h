#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace velmarix::platform {

// One plain HTTP/1.0 GET: the given headers only, no cookies, no proxy, no authentication,
// redirects not followed.
struct HttpGetRequest {
    QString url; // http:// only
    QList<QByteArray> headers;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    qint64 maxBodyBytes = 64 * 1024;
    // Asked now and then while the request runs; true gives up at once.
    std::function<bool()> abandon = [] { return false; };
};

// The body of a 2xx answer; nothing on any failure (no answer, an error or redirect status, a
// body above the bound, a time-out, abandoned).
std::optional<QByteArray> httpGet(const HttpGetRequest& request);

// The version check: asks `server` for the newest version and tells whether it is newer than
// ours. Every failure is "no". Tests shorten the time limits.
bool askForNewerVersion(const QString& server, std::function<bool()> abandon = {},
                        std::chrono::milliseconds totalTimeout = std::chrono::seconds(15));

} // namespace velmarix::platform
