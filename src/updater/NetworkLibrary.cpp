/*
 * Sets up libcurl for the process; transfers must end before the object goes.
 */
#include "NetworkLibrary.h"

#include <curl/curl.h>

namespace velmarix::updater {

NetworkLibrary::NetworkLibrary() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

NetworkLibrary::~NetworkLibrary() {
    curl_global_cleanup();
}

} // namespace velmarix::updater
