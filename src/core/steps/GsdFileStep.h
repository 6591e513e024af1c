#pragma once

#include "common/Status.h"
#include "gsd/GsdLengths.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace velmarix {

// Step 3: the GSD file of a configuration, for the main window and the command-line tool alike.
class GsdFileStep {
public:
    // Reads the byte counts, crossed over to the master's view, from `fileParGen`. Refused with
    // text 336 without the file; the file's error when it cannot be read.
    static Result<GsdFileStep> prepare(const QString& fileParGen);

    const GsdLengths& lengths() const { return lengths_; }

    // Writes the file `chosen` names (".gsd" appended unless it ends so). A file already there
    // is replaced only when `replaceExisting` says so, else the step is refused with text 335.
    // Gives the path written. With `record`, the write goes through it: it is given the path,
    // the file's text and the write, and runs the write only once it has recorded them (the
    // history's "record, then write"; the core does not know the history).
    using Record = std::function<Status(const QString& path, const QByteArray& text,
                                        const std::function<Status()>& write)>;
    Result<QString> write(const QString& chosen, const std::function<bool()>& replaceExisting,
                          const Record& record = {}) const;

private:
    explicit GsdFileStep(GsdLengths lengths) : lengths_(lengths) {}
    GsdLengths lengths_;
};

} // namespace velmarix
