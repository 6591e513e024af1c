#pragma once

// A workstation of its own for a test of the plant's history: velmarix-cli run in it, its
// configurations made by batch, what history --json says.

#include "TransferFixtures.h"
#include "fleet/Journal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

struct HistoryWorkstation {
    Finished run(const QStringList& arguments, Channels channels = Channels::Merged) const {
        return runToEnd(QStringLiteral(VELMARIX_CLI),
                        QStringList{"--root", root.path()} + arguments, 120000, channels);
    }
    // Configurations PREFIX1… at 127.0.NET.FIRST…, each its own station name; the plant file.
    QString configuredPlant(const QString& prefix, int net, int count, int first = 1) const {
        QString rows = "name,ip,station_name\n";
        for (int i = 0; i < count; ++i)
            rows += QStringLiteral("%1%2,127.0.%3.%4,%1%2\n")
                        .arg(prefix)
                        .arg(i + 1)
                        .arg(net)
                        .arg(first + i);
        const QString file = root.path() + "/" + prefix + ".csv";
        writeFile(file, rows.toUtf8());
        return run({"batch", file}).exitCode == 0 ? file : QString();
    }
    QString history() const { return root.path() + "/HISTORY"; }
    QString journal() const { return velmarix::fleet::journalPath(history()); }
    QString firmware() const { return root.path() + "/MASTER/sim40853.sim"; }
    // history --json of `which` (all when empty), one object a change.
    QList<QJsonObject> changes(const QString& which = {}) const {
        QList<QJsonObject> rows;
        QStringList arguments{"history", "--json"};
        if (!which.isEmpty())
            arguments.insert(1, which);
        for (const QByteArray& line : run(arguments, Channels::Apart).output.split('\n'))
            if (!line.isEmpty())
                rows << QJsonDocument::fromJson(line).object();
        return rows;
    }
    // The JSON lines a command printed.
    static QList<QJsonObject> jsonLines(const QByteArray& output) {
        QList<QJsonObject> rows;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith('{'))
                rows << QJsonDocument::fromJson(line).object();
        return rows;
    }
    QTemporaryDir root;
};
