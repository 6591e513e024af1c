#pragma once

// A real 64 KiB disk (tmpfs) for full-disk tests, mounted under a scratch folder for as long as
// the object lives. Mounting needs root; `skipReason` says why there is none.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

namespace velmarix::testing {

class SmallDisk {
public:
    SmallDisk() {
        if (::geteuid() != 0) {
            skipReason_ = "Mounting a small tmpfs needs root.";
            return;
        }
        path_ = scratch_.path() + "/disk";
        if (!QDir().mkdir(path_) ||
            ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, "size=64k") != 0) {
            skipReason_ = "This machine does not let the test mount a tmpfs.";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const char* skipReason() const { return skipReason_; }
    const QString& path() const { return path_; }

    // Fills the disk to its last byte with the file `filler`.
    void fill() const {
        QFile filler(path_ + "/filler");
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        for (const qsizetype size : {4096, 1})
            while (filler.write(QByteArray(size, 'x')) > 0) {
            }
    }

private:
    QTemporaryDir scratch_;
    QString path_;
    bool mounted_ = false;
    const char* skipReason_ = "";
};

} // namespace velmarix::testing
