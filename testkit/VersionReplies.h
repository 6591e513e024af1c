#pragma once

#include <QByteArray>
#include <QList>

// Answers the update server may give to our version check, and whether each offers a version
// newer than ours (1.000). The decision on the body, the check over HTTP and the windows all
// go through this one table.
struct VersionReply {
    const char* name;
    int status;
    QByteArray body;
    bool newer;
};

inline const QList<VersionReply>& versionReplies() {
    static const QList<VersionReply> replies = {
        {"newer", 200, "VER. 1.002", true},
        {"equal", 200, "VER. 1.000", false},
        {"older", 200, "VER. 0.999", false},
        {"lower case, blanks around", 200, "  ver. 1.001 \r\n", true},
        {"no version for us", 200, "VER. 0.000", false},
        {"no version for us, lower case", 200, " ver. 0.000\n", false},
        {"no blank: the whole reply", 200, "1.500", true},
        {"two-digit major", 200, "VER. 10.00", false},
        {"empty", 200, "", false},
        {"only blanks", 200, " \r\n", false},
        {"garbage", 200, "<html>error</html>", false},
        {"error status", 500, "VER. 2.000", false},
        {"not found", 404, "VER. 2.000", false},
    };
    return replies;
}

// The reply of that name in the table above.
inline const VersionReply& versionReply(const char* name) {
    for (const VersionReply& reply : versionReplies())
        if (qstrcmp(reply.name, name) == 0)
            return reply;
    qFatal("no version reply named %s", name);
}

// What is wrong with a version request as the update server sees it (empty: nothing): the old
// client's request line and headers, and nothing else that tells about the user (no cookies,
// no credentials, no proxy).
inline QByteArray versionRequestProblems(const QByteArray& request) {
    const QList<QByteArray> lines = request.split('\n');
    if (lines.front() != "GET /home/download/GetversionSW.asp?nomesw=KT40853 HTTP/1.0\r")
        return "request line: " + lines.front();
    QList<QByteArray> headers;
    for (const QByteArray& line : lines.mid(1))
        if (!line.trimmed().isEmpty())
            headers << line.trimmed();
    for (const QByteArray& wanted :
         {QByteArray("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"),
          QByteArray("User-Agent: Mozilla/3.0 (compatible; Indy Library)")})
        if (!headers.contains(wanted))
            return "missing: " + wanted;
    for (const QByteArray& header : headers) {
        const QByteArray name = header.left(header.indexOf(':')).toLower();
        if (name != "host" && name != "accept" && name != "user-agent")
            return "more than asked: " + header;
    }
    return {};
}
