#include "batch/CsvReader.h"

#include <QStringDecoder>

namespace velmarix {

Result<QList<CsvRecord>> readCsv(QStringView text) {
    QList<CsvRecord> records;
    CsvRecord record;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field just closed
    bool fieldStarted = false; // anything at all in this record yet
    int line = 1;
    int quoteLine = 0;
    record.line = 1;

    const auto endField = [&] {
        record.fields.append(field);
        field.clear();
        afterQuote = false;
    };
    const auto endRecord = [&] {
        if (fieldStarted || !record.fields.isEmpty()) {
            endField();
            records.append(record);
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
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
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
            record.line = ++line;
            continue;
        }
        if (!fieldStarted)
            record.line = line;
        fieldStarted = true;
        if (c == u',') {
            endField();
        } else if (afterQuote) {
            return Status::failure(
                QStringLiteral("line %1: text after the closing quote of a field").arg(line));
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
            quoteLine = line;
        } else {
            field += c;
        }
    }
    if (quoted)
        return Status::failure(
            QStringLiteral("line %1: a quoted field is never closed").arg(quoteLine));
    endRecord();
    return records;
}

Result<QString> decodeCsvBytes(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(view);
    if (decoder.hasError())
        return Status::failure(QStringLiteral("the file is not UTF-8 text"));
    return text;
}

} // namespace velmarix
