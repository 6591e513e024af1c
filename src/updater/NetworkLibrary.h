#pragma once

namespace velmarix::updater {

// libcurl's process-wide set-up for the transfers, made once in main() before any thread uses
// it and undone when main() ends.
class NetworkLibrary {
public:
    NetworkLibrary();
    ~NetworkLibrary();
    NetworkLibrary(const NetworkLibrary&) = delete;
    NetworkLibrary& operator=(const NetworkLibrary&) = delete;
};

} // namespace velmarix::updater
