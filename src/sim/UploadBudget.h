#pragma once

#include <QtGlobal>
#include <mutex>

namespace velmarix::sim {

// The bytes all uploads of the process may hold at once, each until it is stored. An upload
// that would go beyond it is refused instead of taking the machine's memory.
class UploadBudget {
public:
    explicit UploadBudget(qint64 bytes) : left_(bytes) {}

    bool take(qint64 bytes) {
        const std::lock_guard lock(mutex_);
        if (bytes > left_)
            return false;
        left_ -= bytes;
        return true;
    }
    void giveBack(qint64 bytes) {
        const std::lock_guard lock(mutex_);
        left_ += bytes;
    }

private:
    std::mutex mutex_;
    qint64 left_;
};

} // namespace velmarix::sim
