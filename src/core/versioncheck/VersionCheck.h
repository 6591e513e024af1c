#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmarix {

// The version number of a text "word d.ddd": what follows the first blank (or the whole text),
// trimmed; characters 1, 3, 4 and 5 as a decimal number. -1 when it is not a version.
int Conv_Version(const QString& Ver_str);

// Whether the update server's reply names a version newer than our own.
bool replyOffersNewerVersion(const QString& reply);

// The update server of the build settings: http://<update host>
QString defaultUpdateServer();
// The version query on `server` ("http://host[:port]"): the fixed path and query appended.
QString versionQueryUrl(const QString& server);
// The request headers the update server expects, as "Name: value" lines.
QList<QByteArray> versionQueryHeaders();

// http://<web host>/Home/download/download.asp#KH40853
QString downloadPageUrl();
// http://<web host>/HOME/default.asp?frompg=KT40853
QString homePageUrl();

} // namespace velmarix
