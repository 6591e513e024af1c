/*
 * Writes the converters of a scan as CSV text and proposes a file name for it. Each image is
 * inspected first, then the names are worked out for the whole list, and only then are the rows
 * written. The reports, found converters and names are parallel lists that share one index.
 */
#include "plant/ScanCsv.h"

#include "batch/CsvWriter.h"
#include "common/Ipv4Text.h"
#include "common/TerminalText.h"
#include "image/ImageInspect.h"
#include "plant/ConfigurationNames.h"
#include "plant/ConverterImage.h"

namespace velmarix {

namespace {

// A station name as the CSV holds it: as the converter has it in a file (batch then refuses,
// naming it, what it cannot keep), controls shown as "?" on a terminal.
QString stationText(const QByteArray& name, bool toTerminal) {
    // Latin-1 maps each byte to one character, so no byte of the name is lost in decoding.
    const QString text = QString::fromLatin1(name);
    return toTerminal ? withControlsAsQuestionMarks(text) : text;
}

} // namespace

QString scanCsvText(const QList<ScannedConverter>& converters, bool toTerminal) {
    QList<FoundConverter> found;
    QList<ImageReport> reports;
    for (const ScannedConverter& converter : converters) {
        reports << inspectImage(converter.image);
        found << FoundConverter{reports.back().stationName, converter.address};
    }
    // Needs the complete list, hence the separate loop before it.
    const QStringList names = configurationNamesFor(found);
    QString text = csvRecordText({"name", "ip", "mask", "gateway", "station_name", "id", "bytes_in",
                                  "bytes_out", "address"});
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const ImageReport& r = reports[i];
        // `ip` is the address stored in the image, while `address`, the last column, is where the
        // converter answered; the two can differ. Values must stay in the order of the header
        // record.
        text += csvRecordText({spreadsheetSafe(names[i]), dottedOctets(r.ipAddress),
                               dottedOctets(r.subnetMask),
                               hasGateway(r) ? dottedOctets(r.gateway) : QString(),
                               spreadsheetSafe(stationText(r.stationName, toTerminal)),
                               QString::number(r.slaveId), QString::number(r.bytesIn),
                               QString::number(r.bytesOut), dottedText(found[i].address)});
    }
    return text;
}

QString scanCsvFileName(const QString& range, const QDate& date) {
    QString kept;
    for (const QChar c : range.trimmed()) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
                           (c >= u'A' && c <= u'Z') || c == u'.' || c == u'-';
        kept += plain ? c : u'_';
    }
    const QString day = date.toString(Qt::ISODate);
    // The range is cut to 64 characters, which bounds the length of the name.
    return kept.isEmpty() ? QStringLiteral("plant-%1.csv").arg(day)
                          : QStringLiteral("plant-%1-%2.csv").arg(kept.left(64), day);
}

} // namespace velmarix
