#pragma once

// The entries of a data folder's HISTORY/journal.jsonl, as the tests look at them: each line
// parsed, in order (a line that is no JSON object reads as an empty one).

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmarix::testing {

inline QList<QJsonObject> journalEntries(const QString& dataDir) {
    QList<QJsonObject> entries;
    QFile file(dataDir + "/HISTORY/journal.jsonl");
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    return entries;
}

} // namespace velmarix::testing
