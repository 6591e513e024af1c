#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace velmarix {

// The one shape of an outcome in the core: success, or a failure that is either a text of the
// string table (a refusal, shown in the user's language) or a system message (a file or system
// error, shown as it stands). Nothing in the core shows either; callers turn a failure into a
// message with messageOf (localisation/LangStrings.h).
class [[nodiscard]] Status {
public:
    static Status success() { return Status{}; }
    // A file or system error, with the system's own words.
    static Status failure(QString message) { return Status{std::move(message), std::nullopt}; }
    // A refusal worded by text `number` of the string table.
    static Status refusal(int number) { return Status{QString(), number}; }

    bool ok() const { return !failed_; }
    // The system message of a failure; empty for a refusal.
    const QString& error() const { return error_; }
    // The text number of a refusal.
    std::optional<int> textNumber() const { return textNumber_; }

private:
    Status() = default;
    Status(QString message, std::optional<int> number)
        : failed_(true), error_(std::move(message)), textNumber_(number) {}

    bool failed_ = false;
    QString error_;
    std::optional<int> textNumber_;
};

// A value, or the failure that kept it from being made.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {} // NOLINT: implicit
    // A success without a value would leave nothing to read: it is made a failure.
    Result(Status failure) // NOLINT: implicit
        : status_(failure.ok() ? Status::failure(QStringLiteral("no value was made"))
                               : std::move(failure)) {}

    bool ok() const { return status_.ok(); }
    const Status& status() const { return status_; }
    const QString& error() const { return status_.error(); }
    // Only after ok(): asked of a failure, the program stops saying so, never reads nothing.
    const T& value() const { return *checked(); }
    T& value() { return *const_cast<T*>(checked()); }
    const T* operator->() const { return checked(); }

private:
    const T* checked() const {
        if (!value_)
            qFatal("Result::value() of a failure: %s", qUtf8Printable(status_.error()));
        return &*value_;
    }

    Status status_ = Status::success();
    std::optional<T> value_;
};

} // namespace velmarix
