#include "ConverterStore.h"

#include "ConverterFiles.h"
#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "image/DeviceImage.h"

#include <algorithm>
#include <utility>

namespace velmarix::sim {

namespace {

using tftp::Refusal;

const QString kImageName = QString::fromLatin1(build::Device_Image_File);
const QString kFirmwareName = QString::fromLatin1(build::Updater_Sim_File);
// A little more than an image, so a longer one is received and refused with its size.
constexpr qint64 kMaxImageBytes = 64 * 1024;
// An upload of unknown size takes its room from the budget in steps this large.
constexpr qint64 kBudgetStep = 256 * 1024;

bool isOwnFile(const QString& name) {
    return name == kImageName || name == kFirmwareName;
}

Refusal notFound() {
    return {tftp::FileNotFound, QStringLiteral("file not found")};
}

Refusal notOwnFile() {
    return {tftp::AccessViolation,
            QStringLiteral("this device keeps only bank.bin and sim40853.sim")};
}

// Why the device may not put `name` into `folder` now: the folder must be its own (no link),
// the file nothing yet or a regular file.
std::optional<Refusal> notReplaceableHere(const QString& folder, const QString& name) {
    if (checkConverterFolder(folder).ok() && mayReplace(joinPath(folder, name)))
        return std::nullopt;
    return Refusal{tftp::AccessViolation,
                   QStringLiteral("%1 is not a regular file here").arg(name)};
}

class OwnFileSink : public tftp::FileSink {
public:
    OwnFileSink(QString folder, QString name, qint64 limit, qint64 reserved,
                std::shared_ptr<UploadBudget> budget, bool corrupts, bool corruptsFirst,
                std::shared_ptr<ConverterStore::State> state)
        : folder_(std::move(folder)), name_(std::move(name)), limit_(limit), reserved_(reserved),
          budget_(std::move(budget)), corrupts_(corrupts), corruptsFirst_(corruptsFirst),
          state_(std::move(state)) {
        received_.reserve(reserved_); // an announced size is held whole from the start
    }
    ~OwnFileSink() override { budget_->giveBack(reserved_); }

    std::optional<Refusal> append(const char* bytes, qsizetype size) override {
        const qint64 needed = received_.size() + size;
        if (needed > limit_)
            return Refusal{tftp::DiskFull, QStringLiteral("the file is too large")};
        if (needed > reserved_) {
            // Doubling, so the buffer reserved to it is copied only a few times and the budget
            // counts what it holds.
            const qint64 more = std::min(std::max({needed - reserved_, kBudgetStep, reserved_}),
                                         limit_ - reserved_);
            if (!budget_->take(more))
                return Refusal{tftp::DiskFull,
                               QStringLiteral("the simulator holds too many uploads at once")};
            reserved_ += more;
            received_.reserve(reserved_);
        }
        received_.append(bytes, size);
        return std::nullopt;
    }

    std::optional<Refusal> finish() override {
        const bool image = name_ == kImageName;
        if (image) {
            if (const Status checked = checkImageBytes(received_); !checked.ok())
                return Refusal{tftp::NotDefined,
                               QStringLiteral("image refused: %1").arg(checked.error())};
            // A store that goes wrong after the check, as a failing flash would.
            if (corrupts_ || (corruptsFirst_ && !state_->corrupted.exchange(true)))
                received_[received_.size() / 2] =
                    static_cast<char>(~received_[received_.size() / 2]);
        }
        // Checked again just before: the folder may have changed during the transfer.
        if (std::optional<Refusal> refusal = notReplaceableHere(folder_, name_))
            return refusal;
        if (const Status stored = writeFileAtomically(joinPath(folder_, name_), received_);
            !stored.ok())
            return Refusal{tftp::DiskFull, QStringLiteral("cannot store: %1").arg(stored.error())};
        if (image)
            state_->configured = true;
        state_->wrote = true;
        return std::nullopt;
    }

private:
    QString folder_;
    QString name_;
    qint64 limit_;
    qint64 reserved_;
    std::shared_ptr<UploadBudget> budget_;
    bool corrupts_;
    bool corruptsFirst_;
    std::shared_ptr<ConverterStore::State> state_;
    QByteArray received_;
};

} // namespace

ConverterStore::ConverterStore(QString folder, ConverterFaults faults,
                               std::shared_ptr<UploadBudget> budget)
    : folder_(std::move(folder)), faults_(faults), budget_(std::move(budget)) {}

bool ConverterStore::answersRequests() {
    if (faults_.silentAfterWrite && state_->wrote)
        return false;
    return std::chrono::steady_clock::now() >= faults_.silentUntil;
}

std::variant<std::unique_ptr<tftp::FileSource>, Refusal>
ConverterStore::openForReading(const QString& name) {
    if (!isOwnFile(name))
        return notOwnFile();
    if (name == kImageName && faults_.unconfigured && !state_->configured)
        return notFound();
    std::unique_ptr<tftp::FileSource> file = openOwnFile(folder_, name, MaxFirmwareFileBytes);
    if (!file)
        return notFound();
    return file;
}

std::variant<std::unique_ptr<tftp::FileSink>, Refusal>
ConverterStore::openForWriting(const QString& name, std::optional<qint64> announcedSize) {
    if (faults_.refusesUploads)
        return Refusal{tftp::AccessViolation, QStringLiteral("this converter takes no uploads")};
    if (!isOwnFile(name))
        return notOwnFile();
    if (std::optional<Refusal> refusal = notReplaceableHere(folder_, name))
        return *refusal;
    const qint64 limit = name == kImageName ? kMaxImageBytes : MaxFirmwareFileBytes;
    if (announcedSize && *announcedSize > limit)
        return Refusal{tftp::DiskFull, QStringLiteral("the file is too large")};
    const qint64 reserved = announcedSize.value_or(0);
    if (!budget_->take(reserved))
        return Refusal{tftp::NotDefined, tftp::busyText()};
    return std::make_unique<OwnFileSink>(folder_, name, limit, reserved, budget_,
                                         faults_.corruptsImages, faults_.corruptsFirstImage,
                                         state_);
}

} // namespace velmarix::sim
