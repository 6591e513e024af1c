#include "platform/CurlLibrary.h"

#include <QtGlobal>

#include <optional>

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace velmarix::platform {

namespace {

#ifdef __linux__

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<CurlLibrary> load() {
    // Never closed: the process keeps it to the end, as it would a linked library.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    CurlLibrary curl{};
    decltype(&curl_global_init) global_init = nullptr;
    if (!resolve(library, "curl_global_init", global_init) ||
        !resolve(library, "curl_easy_init", curl.easy_init) ||
        !resolve(library, "curl_easy_setopt", curl.easy_setopt) ||
        !resolve(library, "curl_easy_perform", curl.easy_perform) ||
        !resolve(library, "curl_easy_getinfo", curl.easy_getinfo) ||
        !resolve(library, "curl_easy_cleanup", curl.easy_cleanup) ||
        !resolve(library, "curl_slist_append", curl.slist_append) ||
        !resolve(library, "curl_slist_free_all", curl.slist_free_all))
        return std::nullopt;
    // Plain HTTP only: nothing to set up for TLS.
    if (global_init(CURL_GLOBAL_NOTHING) != CURLE_OK)
        return std::nullopt;
    return curl;
}

#else

std::optional<CurlLibrary> load() {
    if (curl_global_init(CURL_GLOBAL_NOTHING) != CURLE_OK)
        return std::nullopt;
    return CurlLibrary{curl_easy_init,    curl_easy_setopt,  curl_easy_perform,  curl_easy_getinfo,
                       curl_easy_cleanup, curl_slist_append, curl_slist_free_all};
}

#endif

} // namespace

const CurlLibrary* curlLibrary() {
    // Loaded by the first thread that asks; C++ makes the others wait for it.
    static const std::optional<CurlLibrary> library = load();
    return library ? &*library : nullptr;
}

} // namespace velmarix::platform
