// The commands' rules in this process, through the library velmarix-cli is made of: what each
// says and exits with before anything goes on the network (the configurations are on loopback,
// 127.0.248.0/29, should a rule fail to refuse). The process-level suite (tst_cli)
// keeps exit codes through signals and broken streams.
#include "cli/Tool.h"

#include "platform/StandardStream.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

using namespace velmarix;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A program folder and the tool run on it here, its streams into files of the test.
class Tool {
public:
    Run operator()(const QStringList& arguments) const {
        QTemporaryFile out;
        QTemporaryFile err;
        if (!out.open() || !err.open())
            qFatal("cannot make the stream files");
        Run run;
        {
            platform::StandardStreams streams(out.handle(), err.handle());
            run.exitCode = static_cast<int>(
                cli::runTool(QStringList{"--root", root.path()} + arguments, streams));
            streams.out.flush();
            streams.err.flush();
        }
        out.seek(0);
        err.seek(0);
        run.out = out.readAll();
        run.err = err.readAll();
        return run;
    }
    QString path(const QString& relative) const { return root.path() + "/" + relative; }
    void write(const QString& relative, const QByteArray& bytes) const {
        QFile f(path(relative));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
    }
    QTemporaryDir root;
};

} // namespace

class TestCliCommands : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void plansAreWordedInTheActiveLanguage();
    void aRefusedPlanIsListedInJson_data();
    void aRefusedPlanIsListedInJson();
};

void TestCliCommands::refusedBeforeAnythingIsSent_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<int>("exitCode");
    // Names compared as batch compares them: case aside, though the file system keeps both.
    QTest::newRow("rollout: a name twice in another case")
        << QStringList{"rollout", "PLAN"}
        << QByteArray("line 3: a: the name is given twice (line 2 too)\nNothing was sent.\n") << 1;
    QTest::newRow("rollout: no configuration of the name")
        << QStringList{"rollout", "MISSING"}
        << QByteArray("line 2: Z: there is no configuration of this name\nNothing was sent.\n")
        << 1;
    QTest::newRow("audit: a name the address file lacks")
        << QStringList{"audit", "A", "B", "--addresses", "WHERE"} << QByteArray("B: not in WHERE\n")
        << 1;
    QTest::newRow("pull: an empty name") << QStringList{"pull", "127.0.248.1", ""}
                                         << QByteArray("Error! Name Project is not valid\n") << 1;
    QTest::newRow("pull: an existing name without --force")
        << QStringList{"pull", "127.0.248.1", "A"}
        << QByteArray("Error! Name project is not valid because directory already exists (--force "
                      "replaces it)\n")
        << 1;
    QTest::newRow("pull: a device name") << QStringList{"pull", "127.0.248.1", "CON"}
                                         << QByteArray("Error! Name project is not valid\n") << 1;
    QTest::newRow("rollout: --parallel out of range")
        << QStringList{"rollout", "PLAN", "--parallel", "65"}
        << QByteArray("velmarix-cli: --parallel takes a number from 1 to 64\n"
                      "Try 'velmarix-cli --help'.\n")
        << 2;
}

void TestCliCommands::refusedBeforeAnythingIsSent() {
    QFETCH(QStringList, command);
    QFETCH(QByteArray, said);
    QFETCH(int, exitCode);
    Tool tool;
    QCOMPARE(tool({"new", "A"}).exitCode, 0);
    QCOMPARE(tool({"set", "A", "--ip", "127.0.248.1"}).exitCode, 0);
    QCOMPARE(tool({"new", "a"}).exitCode, 0);
    QCOMPARE(tool({"set", "a", "--ip", "127.0.248.2"}).exitCode, 0);
    tool.write("plan.csv", "name\nA\na\n");
    tool.write("missing.csv", "name\nZ\n");
    tool.write("where.csv", "name,address\nA,127.0.248.1\n");
    for (QString& argument : command)
        argument = argument == "PLAN"      ? tool.path("plan.csv")
                   : argument == "MISSING" ? tool.path("missing.csv")
                   : argument == "WHERE"   ? tool.path("where.csv")
                                           : argument;
    const Run r = tool(command);
    QCOMPARE(QString::fromUtf8(r.err),
             QString::fromUtf8(said).replace("WHERE", tool.path("where.csv")));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.exitCode, exitCode);
}

// A plan's refusals come from the string table: the user's language on the terminal.
void TestCliCommands::plansAreWordedInTheActiveLanguage() {
    Tool tool;
    QCOMPARE(tool({"new", "A"}).exitCode, 0);
    QCOMPARE(tool({"set", "A", "--ip", "127.0.248.3"}).exitCode, 0);
    tool.write("plan.csv", "name\nA\nA\n");
    tool.write("LANGUAGE/Deutsch.lng",
               "\xEF\xBB\xBFSTR481 = der Name steht doppelt da (auch %1)\r\n"
               "STR482 = Zeile %1\r\n"
               "STR491 = Nichts wurde gesendet.\r\n");
    tool.write("Velmarix.xml",
               "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
    const Run r = tool({"rollout", tool.path("plan.csv")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("Zeile 3: A: der Name steht doppelt da (auch Zeile 2)\n"
                               "Nichts wurde gesendet.\n"));
}

void TestCliCommands::aRefusedPlanIsListedInJson_data() {
    QTest::addColumn<QStringList>("command");
    QTest::newRow("rollout") << QStringList{"rollout", "PLAN", "--json"};
    QTest::newRow("audit") << QStringList{"audit", "--addresses", "PLAN", "--json"};
}

// A script told why a plan was refused: every refusal a row of its own (the whole plan's rule
// named), then a summary, on standard output; the words on standard error as always.
void TestCliCommands::aRefusedPlanIsListedInJson() {
    QFETCH(QStringList, command);
    Tool tool;
    for (const auto& [name, ip] : {std::pair{"P", "127.0.248.4"}, std::pair{"Q", "127.0.248.5"}}) {
        QCOMPARE(tool({"new", name}).exitCode, 0);
        QCOMPARE(tool({"set", name, "--ip", ip}).exitCode, 0);
    }
    // Q's converter answers where P's does: two rows, one converter.
    tool.write("plan.csv", "name,address\nP,127.0.248.4\nNone,127.0.248.6\nQ,127.0.248.4\n");
    command.replaceInStrings("PLAN", tool.path("plan.csv"));
    const Run r = tool(command);
    QCOMPARE(r.exitCode, 1);
    QList<QJsonObject> rows;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.isEmpty())
            rows << QJsonDocument::fromJson(line).object();
    QVERIFY2(rows.size() >= 3, r.out.constData());
    QCOMPARE(rows[0]["line"].toInt(), 3);
    QCOMPARE(rows[0]["name"].toString(), QStringLiteral("None"));
    QCOMPARE(rows[0]["state"].toString(), QStringLiteral("refused"));
    QVERIFY(!rows[0].contains("rule"));
    QCOMPARE(rows[1]["line"].toInt(), 4);
    QCOMPARE(rows[1]["rule"].toString(), QStringLiteral("address_twice"));
    QVERIFY2(rows[1]["reason"].toString().contains("127.0.248.4 is given twice"),
             r.out.constData());
    const QJsonObject summary = rows.last();
    QCOMPARE(summary["summary"].toObject()["refused"].toInt(), rows.size() - 1);
    QCOMPARE(summary["ended"].toString(), QStringLiteral("incomplete"));
    QVERIFY2(r.err.contains("line 4: Q: "), r.err.constData());
}

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"
