/*
 * Moves a whole file between memory and a TFTP server, with one blocking libcurl transfer per
 * call. put and get take a fresh handle from makeHandle, attach their own data callback and run
 * it; no handle or transfer state is kept between calls. libcurl calls back with raw pointers to
 * locals of put or get, so these must live until curl_easy_perform returns. A failure code becomes
 * a Status through failureOf, except a download over its limit, which get words itself.
 */
#include "TftpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace velmarix::updater {

namespace {

// Larger blocks than the classic 512 bytes halve the round trips of an image; a server without
// options answers plainly and libcurl falls back to 512.
constexpr long kBlockSize = 1024;
// A converter answers its first packet within milliseconds; a silent address is given up soon.
constexpr long kFirstAnswerTimeoutSeconds = 5;
// Caps the transfer from start to end, the wait for the first answer included, even while data
// still flows.
constexpr long kTransferTimeoutSeconds = 120;

// unique_ptr skips its deleter for a null pointer, so a failed curl_easy_init needs no special
// case.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Borrows the caller's bytes; `sent` is the read position and stays between 0 and their size.
struct Upload {
    const QByteArray* bytes;
    qsizetype sent = 0;
};

// Hands libcurl the next piece, no larger than its buffer. 2500 bytes with room for 1024 go out as
// 1024, 1024 and 452; the next call returns 0, which libcurl takes as the end of the data.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const auto left = static_cast<size_t>(upload->bytes->size() - upload->sent);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->bytes->constData() + upload->sent, n);
    upload->sent += static_cast<qsizetype>(n);
    return n;
}

struct Download {
    QByteArray bytes;
    qint64 maxBytes;
    bool tooLarge = false;
};

// Checks the limit before appending, so `bytes` never grows past maxBytes. With a limit of 100 and
// 90 held, 10 more are taken and 11 are refused.
size_t writeDownload(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const size_t n = size * count;
    if (download->bytes.size() + static_cast<qint64>(n) > download->maxBytes) {
        // libcurl itself reports just a write error; the flag lets get name the real reason.
        download->tooLarge = true;
        return 0; // ends the transfer
    }
    download->bytes.append(data, static_cast<qsizetype>(n));
    return n;
}

// `upload` picks which pair of libcurl's counters is passed on, as one callback serves both
// directions.
struct ProgressHook {
    const TransferProgress* progress;
    bool upload;
};

// A non-zero result makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which meaningOf words as
// "stopped". `progress` must hold a function, as calling an empty one throws.
int onProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
               curl_off_t upNow) {
    const auto* hook = static_cast<ProgressHook*>(user);
    const bool goOn =
        hook->upload ? (*hook->progress)(upNow, upTotal) : (*hook->progress)(downNow, downTotal);
    return goOn ? 0 : 1;
}

// Applies the settings common to both directions; the result is null when libcurl gives no handle.
// The handle keeps pointers to `hook` and `errorText`, so both must outlive it, and `errorText`
// needs CURL_ERROR_SIZE bytes.
CurlHandle makeHandle(const QString& url, ProgressHook& hook, char* errorText) {
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return curl;
    CURL* c = curl.get();
    // libcurl copies the string, so the temporary may go at the end of this statement.
    curl_easy_setopt(c, CURLOPT_URL, url.toLatin1().constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "tftp");
    curl_easy_setopt(c, CURLOPT_TFTP_BLKSIZE, kBlockSize);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kFirstAnswerTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Progress calls are off by default; without this line onProgress would never run and the
    // caller could not stop a transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &hook);
    return curl;
}

// libcurl's own texts for TFTP failures can be obscure ("getpeername() failed"); the ones a
// user meets get plain words, the rest libcurl's.
std::optional<QString> meaningOf(CURLcode code) {
    switch (code) {
    case CURLE_TFTP_NOTFOUND:
        return QStringLiteral("the device has no such file");
    case CURLE_TFTP_PERM:
    case CURLE_TFTP_ILLEGAL:
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("the device refused the transfer");
    case CURLE_REMOTE_DISK_FULL:
        return QStringLiteral("the device has no room for the file");
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("no answer from the device");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("stopped");
    default:
        return std::nullopt;
    }
}

// Takes the plain words first, then libcurl's detailed text, then its general text for the code.
// An empty `errorText` means libcurl wrote nothing there, which holds because the callers zero the
// buffer.
Status failureOf(CURLcode code, const char* errorText, const QString& what) {
    QString reason;
    if (const std::optional<QString> meaning = meaningOf(code))
        reason = *meaning;
    else if (errorText[0])
        reason = QString::fromLocal8Bit(errorText).trimmed();
    else
        reason = QString::fromLatin1(curl_easy_strerror(code));
    return Status::failure(QStringLiteral("%1 failed: %2").arg(what, reason));
}

} // namespace

TftpClient::TftpClient(QString address, std::uint16_t port)
    : address_(std::move(address)), port_(port) {}

QString TftpClient::where() const {
    return QStringLiteral("%1:%2").arg(address_).arg(port_);
}

QString TftpClient::urlOf(const QString& remoteName) const {
    return QStringLiteral("tftp://%1/%2").arg(where(), remoteName);
}

Status TftpClient::put(const QString& remoteName, const QByteArray& bytes,
                       const TransferProgress& progress) const {
    // Declared before the handle, so it is destroyed after it; the same goes for `hook`.
    char errorText[CURL_ERROR_SIZE] = {};
    ProgressHook hook{&progress, true};
    const CurlHandle curl = makeHandle(urlOf(remoteName), hook, errorText);
    if (!curl)
        return Status::failure(QStringLiteral("The transfer library cannot start."));
    Upload upload{&bytes};
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    // Gives libcurl the total, so progress can be told against a known size.
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        return failureOf(code, errorText, QStringLiteral("Sending %1").arg(remoteName));
    return Status::success();
}

Result<QByteArray> TftpClient::get(const QString& remoteName, qint64 maxBytes,
                                   const TransferProgress& progress) const {
    char errorText[CURL_ERROR_SIZE] = {};
    ProgressHook hook{&progress, false};
    const CurlHandle curl = makeHandle(urlOf(remoteName), hook, errorText);
    if (!curl)
        return Status::failure(QStringLiteral("The transfer library cannot start."));
    Download download{{}, maxBytes};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeDownload);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &download);
    const CURLcode code = curl_easy_perform(curl.get());
    // Looked at before `code`, because the refused write also makes `code` an error, with a vaguer
    // text.
    if (download.tooLarge)
        return Status::failure(QStringLiteral("Reading %1 failed: the device sent more than %2 "
                                              "bytes.")
                                   .arg(remoteName)
                                   .arg(maxBytes));
    if (code != CURLE_OK)
        return failureOf(code, errorText, QStringLiteral("Reading %1").arg(remoteName));
    // Reached after a complete transfer only; the part received before a failure is dropped.
    return download.bytes;
}

} // namespace velmarix::updater
