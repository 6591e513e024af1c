// A converter's folder, the part that is the same on every system: a file read out block by
// block, and what a folder that cannot be one is told. Each system opens and looks in its own
// twin (ConverterFilesSystem.h).

#include "ConverterFiles.h"

#include "ConverterFilesSystem.h"
#include "ConverterStore.h"

#include <algorithm>

namespace velmarix::sim {

namespace {

// Serves an open file at the size it had when opened: bytes added later are not sent, and a file
// that has shrunk ends in a refusal.
class OwnFileSource : public tftp::FileSource {
public:
    OwnFileSource(std::unique_ptr<converterfiles::OpenFile> file, qint64 size)
        : file_(std::move(file)), size_(size) {}
    qint64 size() const override { return size_; }

    std::variant<QByteArray, tftp::Refusal> read(qint64 offset, int length) override {
        // For a size of 1000 and a length of 512, offset 512 gives 488 bytes and offset 1000 gives
        // none. The lower bound keeps an offset past the end from asking for a negative count.
        const qint64 wanted = std::clamp<qint64>(size_ - offset, 0, length);
        QByteArray bytes(wanted, Qt::Uninitialized);
        qint64 got = 0;
        // One readAt may bring less than asked, so the rest is fetched from where it stopped; a
        // short block then occurs only at the file's end.
        while (got < wanted) {
            const qint64 n = file_->readAt(bytes.data() + got, wanted - got, offset + got);
            // The wanted bytes lie within the size taken at opening, so even a plain 0 means
            // failure here. Refusing also keeps the array's uninitialized rest from being sent.
            if (n <= 0)
                return tftp::Refusal{tftp::NotDefined,
                                     QStringLiteral("the file changed while it was read")};
            got += n;
        }
        return bytes;
    }

private:
    std::unique_ptr<converterfiles::OpenFile> file_;
    qint64 size_;
};

} // namespace

std::unique_ptr<tftp::FileSource> openOwnFile(const QString& folder, const QString& name,
                                              qint64 maxBytes) {
    std::optional<converterfiles::OpenedFile> opened = converterfiles::openRegular(folder, name);
    // The size comes from the opened file itself. One over the limit gives the same null as a
    // missing one, and is closed when `opened` goes.
    if (!opened || opened->size > maxBytes)
        return nullptr;
    return std::make_unique<OwnFileSource>(std::move(opened->file), opened->size);
}

Status checkConverterFolder(const QString& folder) {
    using converterfiles::FolderKind;
    const converterfiles::FolderLook look = converterfiles::lookAtFolder(folder);
    switch (look.kind) {
    case FolderKind::Folder:
        return Status::success();
    case FolderKind::Unusable:
        // Both values go into one arg() call, so a "%2" within the folder's name is not taken for
        // a placeholder.
        return Status::failure(QStringLiteral("The converter's folder %1 cannot be used: %2")
                                   .arg(folder, look.reason));
    case FolderKind::Link:
        return Status::failure(
            QStringLiteral("The converter's folder %1 is a symbolic link; the simulator keeps "
                           "its files only in folders of its own.")
                .arg(folder));
    case FolderKind::Other:
        break;
    }
    return Status::failure(QStringLiteral("%1 is not a folder.").arg(folder));
}

} // namespace velmarix::sim
