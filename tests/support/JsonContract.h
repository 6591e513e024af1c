#pragma once

// The JSON contract of velmarix-cli (docs/json.md), checked the same way for every command.

#include "plant/PlantState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What breaks the JSON contract of the commands that report many rows in `output`, empty when
// nothing does: one object a line; each row with a state of the one list and field names in lower
// case; the last line the summary, whose counts add up to its total and to the rows before it.
inline QString jsonContractBroken(const QByteArray& output) {
    // The states' identifiers as docs/json.md lists them (tst_plant_rules holds the two alike).
    QStringList states;
    for (const velmarix::PlantStateRow& row : velmarix::plantStateRows())
        states << velmarix::stateId(row.state);
    static const QRegularExpression key("^[a-z]+(_[a-z]+)*$");
    const QList<QByteArray> lines = output.split('\n');
    if (lines.size() < 2 || !lines.back().isEmpty())
        return "the output does not end with a line";
    QMap<QString, int> rows;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(lines[i], &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return QStringLiteral("line %1 is not one JSON object").arg(i + 1);
        const QJsonObject object = document.object();
        for (const QString& name : object.keys())
            if (!key.match(name).hasMatch())
                return QStringLiteral("line %1: the key \"%2\"").arg(i + 1).arg(name);
        const bool last = i + 2 == lines.size();
        if (last != object.contains("summary"))
            return QStringLiteral("line %1: the summary must be the last line, and only it")
                .arg(i + 1);
        if (last) {
            const QJsonObject counts = object["summary"].toObject();
            int total = 0;
            for (const QString& state : counts.keys()) {
                if (!states.contains(state) || !counts[state].isDouble())
                    return QStringLiteral("the summary counts \"%1\"").arg(state);
                total += counts[state].toInt();
                if (counts[state].toInt() != rows.value(state))
                    return QStringLiteral("the summary counts %1 %2, the rows %3")
                        .arg(counts[state].toInt())
                        .arg(state)
                        .arg(rows.value(state));
            }
            if (object["total"].toInt(-1) != total || total != i)
                return "the summary's total is not the number of rows";
            if (!QStringList{"complete", "interrupted", "incomplete"}.contains(
                    object["ended"].toString()))
                return "the summary does not say how the work ended";
            continue;
        }
        const QString state = object["state"].toString();
        if (!states.contains(state))
            return QStringLiteral("line %1: the state \"%2\"").arg(i + 1).arg(state);
        ++rows[state];
        for (const char* number : {"id", "bytes_in", "bytes_out"})
            if (object["converter"].toObject().contains(number) &&
                !object["converter"].toObject()[number].isDouble())
                return QStringLiteral("line %1: %2 is not a number").arg(i + 1).arg(number);
    }
    return {};
}
