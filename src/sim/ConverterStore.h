#pragma once

#include "UploadBudget.h"
#include "tftp/FileStore.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

namespace velmarix::sim {

// How one simulated converter misbehaves, for tests and demonstrations.
struct ConverterFaults {
    bool refusesUploads = false;
    // Silent (no answer at all) until then, as while it restarts.
    std::chrono::steady_clock::time_point silentUntil{};
    // Keeps one byte of every image it takes changed: what it serves back differs.
    bool corruptsImages = false;
    // Only the first image it takes so (a flash that failed once): later ones are kept as sent.
    bool corruptsFirstImage = false;
    // Silent for good once it has stored an upload.
    bool silentAfterWrite = false;
    // Holds no configuration yet: bank.bin is "file not found" until one is uploaded.
    bool unconfigured = false;
};

// The files of one simulated converter, kept in a folder of its own, with the converter's
// rules: it keeps only bank.bin (taken only as a valid 2048-byte image) and sim40853.sim (up to
// 16 MiB), never follows a symbolic link, never replaces anything but a regular file, and
// reads its files out block by block.
class ConverterStore : public tftp::FileStore {
public:
    ConverterStore(QString folder, ConverterFaults faults, std::shared_ptr<UploadBudget> budget);

    std::variant<std::unique_ptr<tftp::FileSource>, tftp::Refusal>
    openForReading(const QString& name) override;
    std::variant<std::unique_ptr<tftp::FileSink>, tftp::Refusal>
    openForWriting(const QString& name, std::optional<qint64> announcedSize) override;
    bool answersRequests() override;

    // What the converter's uploads changed of it, shared with the uploads under way.
    struct State {
        std::atomic<bool> wrote{false};      // an upload was stored
        std::atomic<bool> configured{false}; // an image was stored
        std::atomic<bool> corrupted{false};  // an image was kept changed
    };

private:
    QString folder_;
    ConverterFaults faults_;
    std::shared_ptr<UploadBudget> budget_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Whether `folder` can be a converter's folder: a folder itself, not a link to one (which
// would put the converter's files elsewhere). A failure names it.
Status checkConverterFolder(const QString& folder);

} // namespace velmarix::sim
