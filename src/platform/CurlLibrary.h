#pragma once

#include <curl/curl.h>

namespace velmarix::platform {

// The libcurl functions the version check uses. On Linux the library is loaded at the first
// check, not at start-up: linking it costs every start of the configurator and of the CLI a few
// milliseconds of the dynamic loader's time for a check that may never run.
struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The library, set up once for the whole process; nothing when it cannot be loaded (the
// check then finds no newer version, as for any failure).
const CurlLibrary* curlLibrary();

} // namespace velmarix::platform
