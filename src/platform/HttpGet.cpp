#include "platform/HttpGet.h"

#include "versioncheck/VersionCheck.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace velmarix::platform {

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Body {
    QByteArray bytes;
    qint64 maxBytes;
};

size_t takeBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (body->bytes.size() + static_cast<qint64>(n) > body->maxBytes)
        return 0; // ends the transfer: nothing valid is this long
    body->bytes.append(data, static_cast<qsizetype>(n));
    return n;
}

int checkAbandon(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return (*static_cast<const std::function<bool()>*>(user))() ? 1 : 0;
}

} // namespace

std::optional<QByteArray> httpGet(const HttpGetRequest& request) {
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return std::nullopt;
    CURL* c = curl.get();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const QByteArray& header : request.headers)
        headers.reset(curl_slist_append(headers.release(), header.constData()));

    Body body{{}, request.maxBodyBytes};
    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy from the environment, no stored cookies, no credentials from .netrc.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkAbandon);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &request.abandon);
    if (curl_easy_perform(c) != CURLE_OK)
        return std::nullopt;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return std::nullopt;
    return body.bytes;
}

bool askForNewerVersion(const QString& server, std::function<bool()> abandon,
                        std::chrono::milliseconds totalTimeout) {
    HttpGetRequest request;
    request.totalTimeout = totalTimeout;
    request.connectTimeout = std::min(request.connectTimeout, totalTimeout);
    request.url = versionQueryUrl(server);
    request.headers = versionQueryHeaders();
    if (abandon)
        request.abandon = std::move(abandon);
    const std::optional<QByteArray> reply = httpGet(request);
    // The reply is text; a server of ours sends ASCII, anything else is no version anyway.
    return reply && replyOffersNewerVersion(QString::fromLatin1(*reply));
}

} // namespace velmarix::platform
