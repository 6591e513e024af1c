// The plain GET over WinHTTP, which every Windows has: no library to ship beside the programs.

#include "platform/HttpGet.h"

#include <windows.h>
#include <winhttp.h>

#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velmarix::platform {

namespace {

struct HandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

using Clock = std::chrono::steady_clock;

// What is left of the whole request's time, as WinHTTP takes it (whole milliseconds, at least 1).
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(1, left.count()));
}

bool setLimits(HINTERNET request, const HttpGetRequest& asked, Clock::time_point deadline) {
    const int left = remainingMs(deadline);
    const int connect = std::min(left, static_cast<int>(asked.connectTimeout.count()));
    // The wait for the answer's headers has a limit of its own (90 s unless set).
    DWORD headers = static_cast<DWORD>(left);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers, sizeof headers);
    return WinHttpSetTimeouts(request, connect, connect, left, left) == TRUE;
}

} // namespace

std::optional<QByteArray> httpGet(const HttpGetRequest& request) {
    const Clock::time_point deadline = Clock::now() + request.totalTimeout;
    const std::wstring url = request.url.toStdWString();
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        parts.nScheme != INTERNET_SCHEME_HTTP)
        return std::nullopt;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    // No proxy, no cookies, no credentials offered, redirects not followed.
    const Handle session(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        return std::nullopt;
    const Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection)
        return std::nullopt;
    Handle get(WinHttpOpenRequest(connection.get(), L"GET", path.empty() ? L"/" : path.c_str(),
                                  L"HTTP/1.0", WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  0));
    if (!get)
        return std::nullopt;
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(get.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    // One request per connection, as HTTP/1.0 has it: no cookies, no keep-alive.
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(get.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    DWORD noLogon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(get.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &noLogon, sizeof noLogon);

    std::wstring headers;
    for (const QByteArray& header : request.headers)
        headers += QString::fromLatin1(header).toStdWString() + L"\r\n";
    if (!headers.empty() &&
        !WinHttpAddRequestHeaders(get.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        return std::nullopt;

    // WinHTTP has no limit for the whole request, and a waiting call cannot be asked to stop:
    // closing its handle from another thread ends it at once. That is done when the time is
    // up or the caller gives up.
    std::mutex closing;
    bool closed = false;
    const auto closeRequest = [&] {
        const std::lock_guard lock(closing);
        if (!closed)
            WinHttpCloseHandle(get.get());
        closed = true;
    };
    std::jthread watchdog([&](const std::stop_token& finished) {
        while (!finished.stop_requested()) {
            if (Clock::now() >= deadline || request.abandon()) {
                closeRequest();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto endWatch = qScopeGuard([&] {
        watchdog.request_stop();
        watchdog.join();
        closeRequest();
        get.release(); // closed above, once
    });
    const auto stillWanted = [&] {
        const std::lock_guard lock(closing);
        return !closed;
    };
    if (!setLimits(get.get(), request, deadline) ||
        !WinHttpSendRequest(get.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0) ||
        !stillWanted() || !WinHttpReceiveResponse(get.get(), nullptr))
        return std::nullopt;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(get.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status < 200 || status > 299)
        return std::nullopt;

    QByteArray body;
    char chunk[4096];
    for (;;) {
        if (!stillWanted())
            return std::nullopt;
        DWORD got = 0;
        if (!WinHttpReadData(get.get(), chunk, sizeof chunk, &got))
            return std::nullopt;
        if (got == 0)
            return body;
        if (body.size() + static_cast<qint64>(got) > request.maxBodyBytes)
            return std::nullopt; // nothing valid is this long
        body.append(chunk, static_cast<qsizetype>(got));
    }
}

} // namespace velmarix::platform
