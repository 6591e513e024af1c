#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace velmarix {

// A file held locked by this program for as long as the object lives: no other program can take
// it meanwhile, and it is free again the moment this program ends, however it ends (kill -9
// included). The commit record's way of saying that its program still runs.
class LockedFile {
public:
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Makes `path` holding `firstLine`, locked before it shows under that name: no other program
    // ever finds it unlocked or empty while this one runs.
    static Result<std::unique_ptr<LockedFile>> create(const QString& path,
                                                      const QByteArray& firstLine);
    // Takes the file at `path` when no running program holds it; nothing when one does, or when
    // it is gone or no regular file.
    static std::unique_ptr<LockedFile> take(const QString& path);

    Status append(const QByteArray& bytes);
    // What was appended, on disk, with the file's name.
    Status sync();
    // Removes the file; the lock goes with the object.
    void remove();
    const QString& path() const { return path_; }

private:
    LockedFile(QString path, qintptr handle) : path_(std::move(path)), handle_(handle) {}
    QString path_;
    qintptr handle_;
};

} // namespace velmarix
