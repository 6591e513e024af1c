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
