#pragma once

#include <QString>
#include <utility>

namespace velmarix {

// Success, or a failure with the text to show the user.
class Status {
public:
    static Status success() { return Status{}; }
    static Status failure(QString message) { return Status{std::move(message)}; }

    bool ok() const { return !failed_; }
    const QString& error() const { return error_; }

private:
    Status() = default;
    explicit Status(QString message) : failed_(true), error_(std::move(message)) {}

    bool failed_ = false;
    QString error_;
};

} // namespace velmarix
