/*
 * Turns the bytes of a CSV file into records. readCsvFile reads the file within a byte limit,
 * decodeCsvBytes makes text of it, and readCsv walks that text character by character once
 * csvSeparatorOf has chosen the separator from the first line that is not blank. Fields collect in
 * the current record, which joins the result at a line break outside quotes or at the end of the
 * text. The first error ends the reading, and the caller gets a failure instead of a partial list.
 */
#include "batch/CsvReader.h"

#include "common/RegularFile.h"

#include <QStringDecoder>

#include <optional>

namespace velmarix {

QChar csvSeparatorOf(QStringView text) {
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    bool quoted = false;
    bool started = false; // blank lines before the header are passed over
    for (const QChar c : text) {
        const bool lineBreak = c == u'\n' || c == u'\r';
        if (lineBreak && !quoted && started)
            break;
        started = started || !lineBreak;
        if (c == u'"')
            quoted = !quoted; // a doubled quote toggles twice
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    // A tie goes to the comma, so a header of one column, with none of either, reads as
    // comma-separated.
    return semicolons > commas ? u';' : u',';
}

Result<QList<CsvRecord>> readCsv(QStringView text) {
    const QChar separator = csvSeparatorOf(text);
    QList<CsvRecord> records;
    CsvRecord record;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field just closed
    bool fieldQuoted = false;  // this field began with a quote
    bool fieldStarted = false; // anything at all in this record yet
    int line = 1;
    int quoteLine = 0;
    record.line = 1;

    // The lambdas below cannot return from readCsv, so they leave the failure here and each call
    // is followed by a test of it.
    std::optional<Status> bound; // the first bound passed; reading stops there
    const auto endField = [&] {
        if (record.fields.size() == MaxCsvFields) {
            bound = Status::failure(QStringLiteral("line %1: more than %2 fields in one record")
                                        .arg(record.line)
                                        .arg(MaxCsvFields));
            return;
        }
        record.fields.append(field);
        record.quoted.append(fieldQuoted);
        field.clear();
        afterQuote = false;
        fieldQuoted = false;
    };
    const auto endRecord = [&] {
        // A blank line has started nothing and adds no record, while "a," has, and gives two
        // fields, the second empty.
        if (fieldStarted || !record.fields.isEmpty()) {
            endField();
            // The header is one of the records, hence the one more.
            if (records.size() == MaxCsvRows + 1 && !bound)
                bound =
                    Status::failure(QStringLiteral("line %1: more than %2 rows after the header")
                                        .arg(record.line)
                                        .arg(MaxCsvRows));
            if (bound)
                return;
            records.append(std::move(record));
        }
        record = CsvRecord{};
        fieldStarted = false;
        afterQuote = false;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote is one character of the field: """a""" reads as
                // "a" with its quotes.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // The CR of a CR LF is not counted, as its LF will be; both characters stay in the
                // field.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
            if (bound)
                return *bound;
            record.line = ++line;
            continue;
        }
        if (!fieldStarted)
            record.line = line;
        fieldStarted = true;
        if (c == separator) {
            endField();
            if (bound)
                return *bound;
        } else if (afterQuote) {
            // Even a blank between the closing quote and the separator is refused.
            return Status::failure(
                QStringLiteral("line %1: text after the closing quote of a field").arg(line));
        } else if (c == u'"' && field.isEmpty()) {
            // Only a quote at the start of a field opens quoting; in 5" it is plain text.
            quoted = true;
            fieldQuoted = true;
            // Kept apart because line moves on with each line break inside the quotes.
            quoteLine = line;
        } else {
            field += c;
        }
    }
    if (quoted)
        return Status::failure(
            QStringLiteral("line %1: a quoted field is never closed").arg(quoteLine));
    // Takes the last record when the text does not end in a line break; after one it adds nothing.
    endRecord();
    if (bound)
        return *bound;
    return records;
}

Result<QString> decodeCsvBytes(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end of the bytes an error, where a stateful
    // decoder would wait for the rest.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(view);
    if (decoder.hasError())
        return Status::failure(QStringLiteral(
            "the file is not UTF-8 text (a spreadsheet saves what this reads as \"CSV UTF-8\")"));
    return text;
}

Result<QList<CsvRecord>> readCsvFile(const QString& path, qint64 maxBytes) {
    QByteArray bytes;
    if (const Status read = readRegularFile(path, maxBytes, bytes); !read.ok())
        return read;
    const Result<QString> text = decodeCsvBytes(bytes);
    if (!text.ok())
        return text.status();
    return readCsv(text.value());
}

} // namespace velmarix
