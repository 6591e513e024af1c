/*
 * Hands the URL to the desktop's registered handler, reporting no result.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace velmarix::platform {

void DesktopUrlOpener::open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace velmarix::platform
