/*
 * Compares the version in a server's reply with this build's own and puts together the addresses
 * and headers used for asking. Both versions go through Conv_Version, which turns them into plain
 * integers, so a single comparison decides. No request is sent from here.
 */
#include "versioncheck/VersionCheck.h"

#include "common/BuildSettings.h"
#include "common/TextTrim.h"

namespace velmarix {

int Conv_Version(const QString& Ver_str) {
    const qsizetype blank = Ver_str.indexOf(u' ');
    // "VER. 1.234" has its blank at index 4, so the version starts at index 5.
    const QStringView version = trimControl(QStringView(Ver_str).sliced(blank < 0 ? 0 : blank + 1));
    if (version.size() < 5)
        return -1;
    // "1.234" becomes "1234". The character at index 1 is skipped unchecked, and anything after
    // the fifth is ignored.
    const QString digits = version.first(1).toString() + version.sliced(2, 3).toString();
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool replyOffersNewerVersion(const QString& reply) {
    const QString upper = reply.toUpper();
    const QStringView normalized = trimControl(upper);
    // Upper-casing lets this match whatever case the server uses; version zero counts as no offer.
    if (normalized.isEmpty() || normalized == QLatin1String("VER. 0.000"))
        return false;
    const int own = Conv_Version(QString::fromLatin1(build::Version_Text));
    const int server = Conv_Version(trimControl(reply).toString());
    // Without the test on `own`, an unreadable own version (-1) would make every readable reply
    // look newer.
    return own != -1 && server != -1 && server > own;
}

QString defaultUpdateServer() {
    return QStringLiteral("http://%1").arg(QLatin1String(build::Update_Server_Host));
}

QString versionQueryUrl(const QString& server) {
    QString base = server;
    // The appended path brings its own slash, so all trailing ones go first.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/home/download/GetversionSW.asp?nomesw=%1")
                      .arg(QLatin1String(build::SW_Code));
}

QList<QByteArray> versionQueryHeaders() {
    return {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
}

QString downloadPageUrl() {
    return QStringLiteral("http://%1/Home/download/download.asp#%2")
        .arg(QLatin1String(build::Maker_Web_Host), QLatin1String(build::Order_Code));
}

QString homePageUrl() {
    return QStringLiteral("http://%1/HOME/default.asp?frompg=%2")
        .arg(QLatin1String(build::Maker_Web_Host), QLatin1String(build::SW_Code));
}

} // namespace velmarix
