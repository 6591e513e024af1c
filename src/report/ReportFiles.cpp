/*
 * Renders the requested report files in memory, then writes them and a SHA-256 manifest through
 * one staged commit. Rendering and the checks on names come before staging, so a failure there
 * stages nothing. The list of files and the list of their contents are filled in step, and the
 * manifest and the staging loop both rely on equal indices.
 */
#include "report/ReportFiles.h"

#include "common/AtomicFile.h"
#include "report/ReportPdf.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace velmarix::report {

namespace {

// The manifest's line for a file, as sha256sum writes one: a name holding a backslash or a
// line feed is escaped and the line marked with a leading backslash.
QByteArray manifestLine(const QByteArray& digest, QString name) {
    const bool escaped = name.contains(u'\\') || name.contains(u'\n') || name.contains(u'\r');
    // Backslashes must be doubled first. Done last, that step would also double the ones just
    // added for line feeds and carriage returns. A name a\b ends up as a\\b on a line that starts
    // with a backslash.
    if (escaped)
        name.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
            .replace(QStringLiteral("\n"), QStringLiteral("\\n"))
            .replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    return (escaped ? QByteArray("\\") : QByteArray()) + digest.toHex() + "  " +
           QFile::encodeName(name) + '\n';
}

} // namespace

QByteArray sha256Manifest(const QString& manifestPath, const QStringList& files,
                          const QList<QByteArray>& contents) {
    const QDir folder = QFileInfo(manifestPath).absoluteDir();
    QByteArray manifest;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QFileInfo file(files[i]);
        const QString name =
            file.absoluteDir() == folder ? file.fileName() : file.absoluteFilePath();
        // contents runs parallel to files. An index past its end gives an empty array, so the line
        // would carry the digest of no bytes.
        manifest += manifestLine(
            QCryptographicHash::hash(contents.value(i), QCryptographicHash::Sha256), name);
    }
    return manifest;
}

Result<WrittenReport> writeReport(const ReportData& data, const LangStrings& texts,
                                  const ReportLook& look, const ReportOutputs& outputs,
                                  const QString& recordFolder) {
    WrittenReport written;
    QList<QByteArray> contents;
    if (!outputs.html.isEmpty()) {
        written.files << outputs.html;
        contents << reportHtml(data, texts, look, HtmlFor::Browser);
    }
    if (!outputs.pdf.isEmpty()) {
        const Result<QByteArray> pdf = reportPdf(data, texts, look);
        // Returns before anything is staged, even when the HTML has already been rendered.
        if (!pdf.ok())
            return pdf.status();
        written.files << outputs.pdf;
        contents << pdf.value();
    }
    // Also guards the front() call below, which needs at least one file.
    if (written.files.isEmpty())
        return Status::failure(QStringLiteral("no report file was asked for"));
    written.manifest = outputs.manifest.isEmpty()
                           ? written.files.front() + QStringLiteral(".sha256")
                           : outputs.manifest;
    // The manifest would overwrite a report of the same path, so the two are compared as absolute
    // paths.
    for (const QString& file : written.files)
        if (QFileInfo(file).absoluteFilePath() == QFileInfo(written.manifest).absoluteFilePath() ||
            written.files.count(file) > 1)
            return Status::failure(
                QStringLiteral("%1 is named twice").arg(QDir::toNativeSeparators(file)));

    StagedFiles staged(recordFolder);
    for (qsizetype i = 0; i < written.files.size(); ++i)
        if (const Status s = staged.stage(written.files[i], contents[i]); !s.ok())
            return s;
    // The digests are taken from the bytes in memory that were staged above, not from files read
    // back.
    if (const Status s = staged.stage(written.manifest,
                                      sha256Manifest(written.manifest, written.files, contents));
        !s.ok())
        return s;
    // Staging and committing are separate steps: every file, the manifest included, has to be
    // staged before this call.
    if (const Status s = staged.commit(); !s.ok())
        return s;
    return written;
}

} // namespace velmarix::report
