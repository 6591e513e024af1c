#pragma once

#include "UploadBudget.h"
#include "tftp/FileStore.h"

#include <QString>
#include <memory>

namespace velmarix::sim {

// The files of one simulated converter, kept in a folder of its own, with the converter's
// rules: it keeps only bank.bin (taken only as a valid 2048-byte image) and sim40853.sim (up to
// 16 MiB), never follows a symbolic link, never replaces anything but a regular file, and
// reads its files out block by block.
class ConverterStore : public tftp::FileStore {
public:
    ConverterStore(QString folder, bool refusesUploads, std::shared_ptr<UploadBudget> budget)
        : folder_(std::move(folder)), refusesUploads_(refusesUploads), budget_(std::move(budget)) {}

    std::variant<std::unique_ptr<tftp::FileSource>, tftp::Refusal>
    openForReading(const QString& name) override;
    std::variant<std::unique_ptr<tftp::FileSink>, tftp::Refusal>
    openForWriting(const QString& name, std::optional<qint64> announcedSize) override;

private:
    QString folder_;
    bool refusesUploads_;
    std::shared_ptr<UploadBudget> budget_;
};

// Whether `folder` can be a converter's folder: a folder itself, not a link to one (which
// would put the converter's files elsewhere). A failure names it.
Status checkConverterFolder(const QString& folder);

} // namespace velmarix::sim
