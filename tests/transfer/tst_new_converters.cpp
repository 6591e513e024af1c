// New converters (they answer on the converter's port but hold no configuration yet: "file not
// found" for bank.bin) as velmarix-cli sees them: found by scan (text, CSV, JSON) and audit as
// their own state, and given a configuration by rollout, whose history says they held none.
// Simulated converters on loopback (kt40853-sim --fleet), addresses 127.0.120.*.

#include "JsonContract.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace velmarix;

namespace {

const QString kCli = QStringLiteral(VELMARIX_CLI);

struct Workstation {
    Finished run(const QStringList& arguments, Channels channels = Channels::Merged) const {
        return runToEnd(kCli, QStringList{"--root", root.path()} + arguments, 120000, channels);
    }
    QString file(const QString& name, const QByteArray& text) const {
        const QString path = root.path() + "/" + name;
        writeFile(path, text);
        return path;
    }
    QByteArray bankBin(const QString& name) const {
        return readFile(root.path() + "/PROJECTS/" + name + "/bin/bank.bin");
    }
    QTemporaryDir root;
};

// .1 a converter, .2 a new one (its folder holds an image it does not serve), .3 a new one with
// nothing in its folder, .4 something that serves a file that is no image.
class NewPlant : public Plant {
public:
    NewPlant() : Plant("127.0.120.1-127.0.120.4", {"--unconfigured", "127.0.120.2"}) {
        holds("127.0.120.1", imageOf(1, "kt-one", {127, 0, 120, 1}));
        holds("127.0.120.2", imageOf(2, "kt-old", {127, 0, 120, 2}));
        holds("127.0.120.4", QByteArray(100, 'x'));
    }
};

QList<QJsonObject> jsonLines(const QByteArray& output) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    return objects;
}

} // namespace

class TestNewConverters : public QObject {
    Q_OBJECT
private slots:
    void scanFindsNewConverters();
    void auditSaysANewConverterHoldsNothing();
    void rolloutCommissionsANewConverter();
};

void TestNewConverters::scanFindsNewConverters() {
    REQUIRE_ECHO();
    NewPlant plant;
    QVERIFY(plant.started());
    Workstation here;

    const Finished text = here.run({"scan", "127.0.120.1-127.0.120.4"}, Channels::Apart);
    QCOMPARE(text.exitCode, 0);
    const QList<QByteArray> lines = text.output.trimmed().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[1].startsWith("127.0.120.2  new           "), lines[1]);
    QVERIFY2(lines[2].startsWith("127.0.120.3  new           "), lines[2]);
    QVERIFY2(lines[3].startsWith("127.0.120.4  no converter  not a valid image"), lines[3]);
    QCOMPARE(lines[4], QByteArray("1 converters, 2 new, no configuration, 1 answering but no "
                                  "converter, 0 silent"));

    const Finished json = here.run({"scan", "127.0.120.1-127.0.120.4", "--json"}, Channels::Apart);
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(jsonContractBroken(json.output).isEmpty(),
             qPrintable(jsonContractBroken(json.output)));
    const QList<QJsonObject> rows = jsonLines(json.output);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[1]["state"].toString(), QStringLiteral("new"));
    QCOMPARE(rows[2]["state"].toString(), QStringLiteral("new"));
    QVERIFY(rows[1]["reason"].toString().contains("TFTP error 1"));
    QCOMPARE(rows[3]["state"].toString(), QStringLiteral("no_converter"));
    QCOMPARE(rows[4]["summary"].toObject()["new"].toInt(), 2);
    QCOMPARE(rows[4]["summary"].toObject()["no_converter"].toInt(), 1);

    // The CSV stays a batch file of the converters that hold a configuration; what else was
    // found, new converters among it, is said where a person reads it.
    const Finished csv = here.run({"scan", "127.0.120.1-127.0.120.4", "--csv"}, Channels::Apart);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(csv.output.trimmed().split('\n').size(), 2);
    QVERIFY(csv.output.contains("127.0.120.1"));
    QVERIFY(!csv.output.contains("127.0.120.2"));
    QCOMPARE(csv.errors, QByteArray("1 converters, 2 new, no configuration, 1 answering but no "
                                    "converter, 0 silent\n"));
}

void TestNewConverters::auditSaysANewConverterHoldsNothing() {
    REQUIRE_ECHO();
    NewPlant plant;
    QVERIFY(plant.started());
    Workstation here;
    QCOMPARE(here.run({"batch", here.file("plant.csv", "name,ip,station_name\n"
                                                       "N2,127.0.120.2,kt-n2\n")})
                 .exitCode,
             0);
    const Finished text = here.run({"audit", "N2"});
    QVERIFY2(text.output.contains("N2  127.0.120.2  new, no configuration"),
             text.output.constData());
    QVERIFY2(text.output.contains("1 new, no configuration, 0 no converter"),
             text.output.constData());
    QCOMPARE(text.exitCode, 1); // not in step

    const Finished json = here.run({"audit", "N2", "--json"}, Channels::Apart);
    QVERIFY2(jsonContractBroken(json.output).isEmpty(),
             qPrintable(jsonContractBroken(json.output)));
    const QList<QJsonObject> rows = jsonLines(json.output);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]["state"].toString(), QStringLiteral("new"));
    QCOMPARE(rows[1]["summary"].toObject()["new"].toInt(), 1);
}

// A plan names a new converter by its address: it gets its configuration, read back, and the
// history records that it held none before.
void TestNewConverters::rolloutCommissionsANewConverter() {
    REQUIRE_ECHO();
    NewPlant plant;
    QVERIFY(plant.started());
    Workstation here;
    QCOMPARE(here.run({"batch", here.file("made.csv", "name,ip,station_name\n"
                                                      "N2,127.0.120.2,kt-n2\n"
                                                      "N3,127.0.120.3,kt-n3\n")})
                 .exitCode,
             0);
    const QString plan = here.file("plan.csv", "name,address\nN2,127.0.120.2\nN3,127.0.120.3\n");
    const Finished rollout = here.run(
        {"rollout", plan, "--no-firmware", "--no-read-firmware", "--json"}, Channels::Apart);
    QVERIFY2(rollout.exitCode == 0, (rollout.output + rollout.errors).constData());
    QCOMPARE(rollout.output.count("\"state\":\"updated\""), 2);
    QCOMPARE(readFile(plant.fileOf("127.0.120.2")), here.bankBin("N2"));
    QCOMPARE(readFile(plant.fileOf("127.0.120.3")), here.bankBin("N3"));
    // Found as converters now, in step with their configurations.
    QVERIFY(here.run({"audit", "N2"}).output.contains("N2  127.0.120.2  in step"));

    const QList<QJsonObject> changes =
        jsonLines(here.run({"history", "127.0.120.2", "--json"}, Channels::Apart).output);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0]["before"].toObject()["state"].toString(), QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(TestNewConverters)
#include "tst_new_converters.moc"
