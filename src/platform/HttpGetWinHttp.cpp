// The plain GET over WinHTTP, which every Windows has: no library to ship beside the programs.

#include "platform/HttpGet.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velmarix::platform {

namespace {

struct HandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

using Clock = std::chrono::steady_clock;

// What is left of the whole request's time, as WinHTTP takes it (whole milliseconds, at least 1).
int remainingMs(Clock::time_point deadline) {
    // The cast drops fractions, so 0.4 ms left becomes 0, and a passed deadline gives a negative
    // number. Both are raised to 1, because WinHTTP takes 0 as no limit at all.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(1, left.count()));
}

// Gives name lookup and connecting the shorter of the connect limit and the time left, sending and
// receiving all that is left. With limits of 5000 and 15000 ms, connecting gets 5000 at the start,
// but 3000 once only 3000 remain.
bool setLimits(HINTERNET request, const HttpGetRequest& asked, Clock::time_point deadline) {
    const int left = remainingMs(deadline);
    const int connect = std::min(left, static_cast<int>(asked.connectTimeout.count()));
    return WinHttpSetTimeouts(request, connect, connect, left, left) == TRUE;
}

} // namespace

std::optional<QByteArray> httpGet(const HttpGetRequest& request) {
    const Clock::time_point deadline = Clock::now() + request.totalTimeout;
    const std::wstring url = request.url.toStdWString();
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A non-zero length beside a null pointer asks WinHttpCrackUrl to point into `url` instead of
    // copying. The pieces are not null-terminated, so they are copied out by length below, and
    // `url` must live until then.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        parts.nScheme != INTERNET_SCHEME_HTTP)
        return std::nullopt;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The query belongs to what is requested: "/check" and "?v=1" are sent as "/check?v=1".
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    // No proxy, no cookies, no credentials offered, redirects not followed.
    const Handle session(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
    // The three handles are closed in reverse order of declaration: request, connection, session.
    if (!session)
        return std::nullopt;
    const Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection)
        return std::nullopt;
    const Handle get(WinHttpOpenRequest(connection.get(), L"GET",
                                        path.empty() ? L"/" : path.c_str(), L"HTTP/1.0",
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!get)
        return std::nullopt;
    // These options belong to this one request and have to be set before it is sent.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(get.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD noCookies = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(get.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
    DWORD noLogon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(get.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &noLogon, sizeof noLogon);

    std::wstring headers;
    // WinHTTP takes all headers as one string, each ended by a line break. One that is already set
    // under the same name is replaced.
    for (const QByteArray& header : request.headers)
        headers += QString::fromLatin1(header).toStdWString() + L"\r\n";
    if (!headers.empty() &&
        !WinHttpAddRequestHeaders(get.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        return std::nullopt;

    // WinHTTP has no limit for the whole request: each step gets what is left of it, and the
    // abandon question is asked between steps.
    const auto stillWanted = [&] { return Clock::now() < deadline && !request.abandon(); };
    // The session is synchronous, so each call blocks until it is done or its limit runs out, and
    // `abandon` is heeded only after it returns. The order matters: the limits must be in place
    // before sending.
    if (!setLimits(get.get(), request, deadline) ||
        !WinHttpSendRequest(get.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0) ||
        !stillWanted() || !WinHttpReceiveResponse(get.get(), nullptr))
        return std::nullopt;
    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag has the status written as a DWORD instead of text.
    if (!WinHttpQueryHeaders(get.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status < 200 || status > 299)
        return std::nullopt;

    QByteArray body;
    char chunk[4096];
    for (;;) {
        // The limits are renewed before each read, so a server that trickles its answer cannot
        // stretch the total: with 14 of 15 seconds gone, the next read gets at most about 1000 ms.
        if (!stillWanted() || !setLimits(get.get(), request, deadline))
            return std::nullopt;
        DWORD got = 0;
        if (!WinHttpReadData(get.get(), chunk, sizeof chunk, &got))
            return std::nullopt;
        // A successful read of no bytes marks the end of the body. An empty 2xx answer therefore
        // gives an empty array, not nothing.
        if (got == 0)
            return body;
        // Checked before appending, so a body of exactly maxBodyBytes still passes.
        if (body.size() + static_cast<qint64>(got) > request.maxBodyBytes)
            return std::nullopt; // nothing valid is this long
        body.append(chunk, static_cast<qsizetype>(got));
    }
}

} // namespace velmarix::platform
