// velmarix-cli report against a plant of simulated converters on loopback (127.0.57.x): what
// the converters hold, compared with the workstation's configurations, as HTML, PDF and a
// manifest.

#include "PlantFixtures.h"
#include "RequireEcho.h"

#include "plant/DifferenceText.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QXmlStreamReader>

using namespace velmarix;

namespace {

// VELMARIX_CLI must expand to a quoted string literal, since QStringLiteral builds its data from
// one at compile time.
const QString kCli = QStringLiteral(VELMARIX_CLI);

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The text of a strictly read XHTML document; empty with `error` set when it is not one.
QString xhtmlText(const QByteArray& html, QString& error) {
    QXmlStreamReader reader(html);
    QString text;
    // atEnd() also turns true on a parse error, so malformed markup ends this loop too and
    // hasError() below tells the two endings apart. text() hands back entities already decoded:
    // &lt;b&gt; in the file arrives here as <b>.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    if (reader.hasError())
        error = reader.errorString();
    return text;
}

} // namespace

class TestReportCommand : public QObject {
    Q_OBJECT
private slots:
    void reportsWhatTheConvertersHold();
    void needsAFileToWrite_data();
    void needsAFileToWrite();
};

// Two converters hold what their configurations build, one another PROFIBUS address, one a
// station name full of markup and control bytes; the report names each as it is.
void TestReportCommand::reportsWhatTheConvertersHold() {
    REQUIRE_ECHO();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Plant plant("127.0.57.1-127.0.57.4");
    QVERIFY(plant.started());
    // And a new converter, holding no configuration yet.
    Plant fresh("127.0.57.6-127.0.57.6", {"--unconfigured", "127.0.57.6"});
    QVERIFY(fresh.started());
    QTemporaryDir root;
    const auto cli = [&root](const QStringList& arguments) {
        return runToEnd(kCli, QStringList{"--root", root.path()} + arguments, 60000,
                        Channels::Apart);
    };
    // Index i holds the image of 127.0.57.(i + 1); the PDF check at the end pairs addresses with
    // checksums by this order.
    QList<QByteArray> images;
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("kt%1").arg(i);
        QCOMPARE(cli({"new", name}).exitCode, 0);
        QCOMPARE(
            cli({"set", name, "--ip", QStringLiteral("127.0.57.%1").arg(i), "--mask",
                 "255.255.255.0", "--no-gateway", "--station-name", QStringLiteral("kt-%1").arg(i),
                 "--id", QString::number(i), "--bytes-in", "32", "--bytes-out", "16"})
                .exitCode,
            0);
        // Configuration 2 is made with --id 2 but its converter's image is built with 9, so kt2
        // must differ; 1 and 3 get the same number on both sides.
        images << imageOf(i == 2 ? 9 : i, "kt-" + QByteArray::number(i),
                          {127, 0, 57, static_cast<std::uint8_t>(i)});
        plant.holds(QStringLiteral("127.0.57.%1").arg(i), images.back());
    }
    // A hex escape runs on through every following hex digit, so '[' and '<' end these two; a
    // letter from a to f in their place would become part of the escape.
    const QByteArray hostile("<b>&\x1b[2J\x07</b>");
    // Only kt1 to kt3 were created, so this fourth converter is also the one without a
    // configuration on the workstation.
    images << imageOf(5, hostile, {127, 0, 57, 4});
    plant.holds("127.0.57.4", images.back());

    const QString html = root.filePath("plant.html");
    const QString pdf = root.filePath("plant.pdf");
    const Finished run = cli({"report", "127.0.57.1-127.0.57.6", "--html", html, "--pdf", pdf});
    // A converter that differs, one without a configuration and an address without a converter
    // still give exit code 0: they are findings, not failures of the command.
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QVERIFY2(run.errors.isEmpty() || !run.errors.contains("velmarix-cli"), run.errors.constData());

    QString error;
    const QString text = xhtmlText(readFile(html), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // This proves the escaping: an unescaped <b> would be read as a tag and be missing from the
    // text, and a raw \x1b is not allowed in XML, so the reader would have reported an error.
    QVERIFY(text.contains(printableBytes(hostile)));
    QVERIFY(text.contains(QStringLiteral("kt2: differs")));
    QVERIFY(text.contains(QStringLiteral("kt1: in step")));
    QVERIFY(text.contains(QStringLiteral("no configuration on this workstation")));
    QVERIFY(text.contains(QStringLiteral("no converter"))); // 127.0.57.5 answers, serves nothing
    // The new converter is counted in its own state, with its own colour.
    const QString page = QString::fromUtf8(readFile(html));
    // Searched in the raw page, because the reader's text has no tags or attributes.
    const qsizetype counted =
        page.indexOf(QStringLiteral("<td>new, no configuration</td><td>1</td>"));
    QVERIFY2(counted > 0, qPrintable(page));
    // Both searches run backwards from the counted cell. The nearest colour lies after the nearest
    // <tr> only when it belongs to the same row; a missing colour gives -1 and fails.
    QVERIFY(page.lastIndexOf(QStringLiteral("#00a0aa"), counted) >
            page.lastIndexOf(QStringLiteral("<tr>"), counted));

    const Finished pdfText = runToEnd("pdftotext", {"-layout", pdf, "-"});
    QCOMPARE(pdfText.exitCode, 0);
    for (int i = 0; i < images.size(); ++i) {
        QVERIFY(pdfText.output.contains(QStringLiteral("127.0.57.%1").arg(i + 1).toLatin1()));
        QVERIFY(pdfText.output.contains(sha256(images[i]).toLatin1()));
    }

    QProcess check;
    check.setWorkingDirectory(root.path());
    // The manifest lists bare file names, which sha256sum resolves against its working directory,
    // hence the report's folder above. The expected output also fixes their order, HTML before
    // PDF.
    check.start("sha256sum", {"-c", html + ".sha256"});
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(check.readAllStandardOutput(), QByteArray("plant.html: OK\nplant.pdf: OK\n"));
    QCOMPARE(check.exitCode(), 0);
}

void TestReportCommand::needsAFileToWrite_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("no file") << QStringList{"report", "127.0.57.9"} << 2
                             << QByteArray("report needs --html FILE, --pdf FILE or both");
    QTest::newRow("no addresses") << QStringList{"report", "--html", "x.html"} << 2
                                  << QByteArray("report needs RANGE or --addresses FILE.csv");
    QTest::newRow("a bad range") << QStringList{"report", "127.0.57.9/8", "--html", "x.html"} << 2
                                 << QByteArray("127.0.57.9/8");
}

// No plant is started here: each row is a usage error with exit code 2, and the message must name
// what is missing or the range that was refused.
void TestReportCommand::needsAFileToWrite() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    QTemporaryDir root;
    const Finished run = runToEnd(kCli, QStringList{"--root", root.path()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.output.contains(says), run.output.constData());
    QVERIFY(!QFileInfo::exists(root.filePath("x.html")));
}

QTEST_MAIN(TestReportCommand)
#include "tst_report_command.moc"
