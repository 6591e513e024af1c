#pragma once

#include "common/Status.h"
#include "report/ReportHtml.h"

#include <QString>
#include <QStringList>

namespace velmarix::report {

// Where the report goes: an HTML file, a PDF file, or both (empty: not asked for). The
// manifest, when not named, is the first file's name with ".sha256" added.
struct ReportOutputs {
    QString html;
    QString pdf;
    QString manifest;
};

struct WrittenReport {
    QStringList files; // as asked, HTML first
    QString manifest;
};

// A SHA-256 manifest of `files` that `sha256sum -c` checks when run in the manifest's folder:
// each file by its name when it lies there, else by its absolute path.
QByteArray sha256Manifest(const QString& manifestPath, const QStringList& files,
                          const QList<QByteArray>& contents);

// Renders what `outputs` asks for and writes it with its manifest as one: every file new, or
// (a failed render or write, a full disk) every old file kept as it was. `recordFolder` holds the
// record of the write while it lasts (PROJECTS/, where start-up finishes or undoes it).
Result<WrittenReport> writeReport(const ReportData& data, const LangStrings& texts,
                                  const ReportLook& look, const ReportOutputs& outputs,
                                  const QString& recordFolder);

} // namespace velmarix::report
