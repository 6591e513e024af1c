// The plain GET through libcurl: on Linux loaded at the first check (CurlLibrary.h), elsewhere
// linked.

#include "platform/HttpGet.h"

#include "platform/CurlLibrary.h"

#include <memory>

namespace velmarix::platform {

namespace {

// Both deleters carry the function table because the library's functions are reached only through
// it. A unique_ptr skips its deleter when it holds null.
struct CurlDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

struct Body {
    QByteArray bytes;
    qint64 maxBytes;
};

// libcurl calls this for each piece of the body as it arrives. Returning less than n makes
// easy_perform fail, so an overlong body gives nothing rather than a cut one. With a bound of
// 65536 and 65000 bytes held, 536 more are taken and 537 end the transfer.
size_t takeBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (body->bytes.size() + static_cast<qint64>(n) > body->maxBytes)
        return 0; // ends the transfer: nothing valid is this long
    body->bytes.append(data, static_cast<qsizetype>(n));
    return n;
}

// A non-zero return makes libcurl abort, so easy_perform fails. The function behind `user` must
// not be empty: calling an empty std::function throws.
int checkAbandon(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return (*static_cast<const std::function<bool()>*>(user))() ? 1 : 0;
}

} // namespace

std::optional<QByteArray> httpGet(const HttpGetRequest& request) {
    const CurlLibrary* lib = curlLibrary();
    if (!lib)
        return std::nullopt;
    const std::unique_ptr<CURL, CurlDeleter> curl(lib->easy_init(), CurlDeleter{lib});
    if (!curl)
        return std::nullopt;
    CURL* c = curl.get();
    std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{lib});
    // Appending returns the list's head, so ownership is released to the call and taken back from
    // its result.
    for (const QByteArray& header : request.headers)
        headers.reset(lib->slist_append(headers.release(), header.constData()));

    Body body{{}, request.maxBodyBytes};
    const QByteArray url = request.url.toUtf8();
    lib->easy_setopt(c, CURLOPT_URL, url.constData());
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    lib->easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // easy_setopt is variadic and reads numbers as long, hence the L suffixes and casts.
    lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy from the environment, no stored cookies, no credentials from .netrc.
    lib->easy_setopt(c, CURLOPT_PROXY, "");
    lib->easy_setopt(c, CURLOPT_NOPROXY, "*");
    lib->easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, takeBody);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // Without this libcurl never calls checkAbandon.
    lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkAbandon);
    lib->easy_setopt(c, CURLOPT_XFERINFODATA, &request.abandon);
    if (lib->easy_perform(c) != CURLE_OK)
        return std::nullopt;
    // easy_perform also succeeds for a 404 or an unfollowed 302, so the status decides.
    long status = 0;
    lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return std::nullopt;
    return body.bytes;
}

} // namespace velmarix::platform
