#pragma once

namespace velmarix::platform {

// The HTTP and TFTP library's process-wide set-up, made once in main() before any thread uses
// it and undone when main() ends.
class NetworkLibrary {
public:
    NetworkLibrary();
    ~NetworkLibrary();
    NetworkLibrary(const NetworkLibrary&) = delete;
    NetworkLibrary& operator=(const NetworkLibrary&) = delete;
};

} // namespace velmarix::platform
