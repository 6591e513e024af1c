/*
 * Builds small made-up plants and checks what becomes of them as a report: the HTML is read back
 * with a strict XML reader, the PDF through pdftotext and the manifest through sha256sum, so the
 * results are judged by readers outside the report code. Most tests start from plantOf(), whose
 * fixed addresses, names and date let them look for exact texts. The last two groups cover writing
 * the files as one unit and rebuilding a plant's last known state from recorded changes. The PDF
 * test is skipped where pdftotext is not installed.
 */
#include "PlantFixtures.h"

#include "localisation/LangStrings.h"
#include "plant/DifferenceText.h"
#include "report/ReportColours.h"
#include "report/ReportFiles.h"
#include "report/ReportGathering.h"
#include "report/ReportPdf.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <sys/stat.h>

using namespace velmarix;
using namespace velmarix::report;

namespace {

LangStrings english() {
    LangStrings texts;
    texts.Load_Default_Lang();
    return texts;
}

const ReportLook kLook{reportStateColour};

// Packs 127.57.9.host with the first octet in the highest byte, so at(1) is 0x7F390901. Keep host
// within 0 to 255: a larger value runs into the third octet, and at(256) would come out as
// 127.57.9.0.
std::uint32_t at(int host) {
    return (127u << 24) | (57u << 16) | (9u << 8) | static_cast<std::uint32_t>(host);
}

// A plant of `count` converters at 127.57.9.1 on, the first with `station` as its name, then
// one silent address; every converter with one recorded update.
ReportData plantOf(int count, const QByteArray& station = "kt-1") {
    ReportData data;
    // A fixed time in UTC, so the date printed on the pages is the same on every machine and in
    // every time zone.
    data.made = QDateTime(QDate(2027, 1, 3), QTime(12, 0), Qt::UTC);
    data.user = QStringLiteral("tester");
    data.host = QStringLiteral("bench");
    data.program = QStringLiteral("velmarix-cli 1.000");
    data.ranges << QStringLiteral("127.57.9.0/24");
    for (int i = 1; i <= count; ++i) {
        ReportConverter c;
        c.address = at(i);
        // The first argument runs from 2 up to 125 and then starts again at 1, so it stays within
        // 1 to 125 for any count. The last octet limits count to 254, as the silent address takes
        // the one after it.
        c.image = imageOf(i % 125 + 1, i == 1 ? station : "kt-" + QByteArray::number(i),
                          {127, 57, 9, static_cast<std::uint8_t>(i)});
        // Every seventh converter differs: five of 40, and none in the plants of three or five
        // that other tests use.
        c.state = i % 7 == 0 ? PlantState::Differs : PlantState::InStep;
        c.configuration = QStringLiteral("kt%1").arg(i);
        ReportChange change;
        change.when = data.made.addSecs(-3600);
        change.user = QStringLiteral("tester");
        change.host = QStringLiteral("bench");
        change.program = QStringLiteral("velmarix-cli 1.000");
        change.action = QStringLiteral("update");
        change.outcome = QStringLiteral("updated");
        // Hashed from this very image, so the recorded update agrees with what the converter
        // holds.
        change.imageSha256 = sha256Text(c.image);
        c.history << change;
        data.converters << c;
        data.addresses.push_back({c.address, c.state});
    }
    // A silent address is listed among the addresses but gets no converter entry, since there is
    // no image to show for it.
    data.addresses.push_back({at(count + 1), PlantState::Silent});
    data.journalLastSha256 = QString(64, u'a');
    return data;
}

// Every text node and every attribute of a strictly read XHTML document; the first error, if
// any.
struct ReadDocument {
    // All text runs joined without separators and with entities resolved, so it compares with what
    // a reader sees and not with the escaped source.
    QString text;
    QStringList elements;
    QStringList resources; // src and href values
    QString error;
};
// QXmlStreamReader stops at the first thing that is not well-formed, such as an unclosed tag or a
// bare ampersand. What was read up to then stays in the result, so check the error before trusting
// the lists.
ReadDocument readStrictly(const QByteArray& html) {
    ReadDocument document;
    QXmlStreamReader reader(html);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            document.elements << reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                if (a.name() == QLatin1String("src") || a.name() == QLatin1String("href"))
                    document.resources << a.value().toString();
        } else if (reader.isCharacters()) {
            document.text += reader.text();
        }
    }
    if (reader.hasError())
        document.error =
            QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    return document;
}

QString pdfText(const QByteArray& pdf, QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("text.pdf"));
    writeFile(path, pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A tool that does not start, takes over 30 s or fails gives an empty text, which the caller
    // has to tell apart from a PDF with the wrong content.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void htmlIsStrictXhtmlAndShowsHostileNamesAsText_data();
    void htmlIsStrictXhtmlAndShowsHostileNamesAsText();
    void pdfTextHoldsEveryAddressAndImageHash();
    void manifestIsCheckedBySha256sum();
    void aFailedWriteKeepsEveryOldFile_data();
    void aFailedWriteKeepsEveryOldFile();
    void theHistorysLastKnownStateIsReported();
};

void TestReport::htmlIsStrictXhtmlAndShowsHostileNamesAsText_data() {
    QTest::addColumn<QByteArray>("station");
    QTest::newRow("markup") << QByteArray("<script>x()</b>");
    // The name already contains an entity. It has to be escaped once more, or the reader would see
    // "a&" where the converter holds "a&amp;".
    QTest::newRow("entities and quotes") << QByteArray("a&amp;\"'<!--");
    // XML 1.0 cannot carry bytes such as 0x1b or 0x01 even as character references, so escaping
    // the markup characters is not enough here.
    QTest::newRow("control characters") << QByteArray("\x1b[31m\x01\x7f\x9b");
    // "]]>" is not allowed in plain XML text and would also end a CDATA section early.
    QTest::newRow("a CDATA end") << QByteArray("]]><img src=x>");
}

// Whatever a converter holds, the document stays well-formed, loads nothing from outside and
// shows the name as the windows do: as text, its control bytes as escapes.
void TestReport::htmlIsStrictXhtmlAndShowsHostileNamesAsText() {
    QFETCH(QByteArray, station);
    ReportData data = plantOf(3, station);
    data.converters[1].configuration = QStringLiteral("<i>cfg</i>\u0007");
    // With three converters plantOf() makes none that differs, so one is set by hand. That brings
    // the hostile name into the list of differences as well as the converter's own entry.
    data.converters[1].state = PlantState::Differs;
    data.converters[1].differences << UserFieldDifference{
        414, "station_name", QString::fromLatin1(station), QStringLiteral("kt-2")};
    const QByteArray html = reportHtml(data, english(), kLook, HtmlFor::Browser);
    const ReadDocument document = readStrictly(html);
    QVERIFY2(document.error.isEmpty(), qPrintable(document.error));
    QVERIFY(!document.elements.contains(QStringLiteral("script")));
    // A name that slipped through as markup would add a second img, as the "]]><img src=x>" row
    // tries to.
    QCOMPARE(document.elements.count(QStringLiteral("img")), 1); // the map's one /24
    QVERIFY(!document.elements.contains(QStringLiteral("link")));
    for (const QString& resource : document.resources)
        QVERIFY2(resource.startsWith(QLatin1String("data:image/png;base64,")),
                 qPrintable(resource.left(40)));
    QVERIFY(document.text.contains(printableBytes(station)));
    QVERIFY(document.text.contains(QStringLiteral("<i>cfg</i>\\u0007")));
    QVERIFY(document.text.contains(sha256Text(data.converters[0].image)));
}

// What the PDF says is text a reader can find: every converter's address and its image's
// SHA-256, and on every page the plant, the date and the page's number.
void TestReport::pdfTextHoldsEveryAddressAndImageHash() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Forty converters are enough to spill over onto a second page, which the checks on page
    // headers and numbering depend on.
    const ReportData data = plantOf(40);
    const Result<QByteArray> pdf = reportPdf(data, english(), kLook);
    QVERIFY2(pdf.ok(), qPrintable(pdf.error()));
    QVERIFY(pdf.value().startsWith("%PDF-"));
    QTemporaryDir folder;
    const QString text = pdfText(pdf.value(), folder);
    QVERIFY(!text.isEmpty());
    for (const ReportConverter& c : data.converters) {
        QVERIFY2(text.contains(dottedText(c.address)), qPrintable(dottedText(c.address)));
        // The hash must be found in one piece. One broken across two lines on the page would fail
        // here, and a reader's search would miss it too.
        QVERIFY2(text.contains(sha256Text(c.image)), qPrintable(dottedText(c.address)));
    }
    // pdftotext ends each page with a form feed, so the empty part after the last one is skipped.
    // What remains is one string per page, and its count is the total expected in "Page 1 of N".
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    for (int p = 0; p < pages.size(); ++p) {
        QVERIFY2(pages[p].contains(QStringLiteral("127.57.9.0/24")),
                 qPrintable(QString::number(p)));
        QVERIFY(pages[p].contains(QStringLiteral("2027-01-03 12:00:00 UTC")));
        QVERIFY2(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())),
                 qPrintable(pages[p].right(200)));
    }
}

// The manifest beside the report is one sha256sum checks as it is, and one that finds a
// changed file.
void TestReport::manifestIsCheckedBySha256sum() {
    QTemporaryDir folder;
    const QTemporaryDir records;
    ReportOutputs outputs;
    // The blank in the name is deliberate, as the manifest has to carry it in a form sha256sum
    // reads back. No manifest path is given, so it is placed beside the HTML with ".sha256" added.
    outputs.html = folder.filePath(QStringLiteral("plant report.html"));
    outputs.pdf = folder.filePath(QStringLiteral("plant.pdf"));
    const Result<WrittenReport> written =
        writeReport(plantOf(5), english(), kLook, outputs, records.path());
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QCOMPARE(written->manifest, outputs.html + QStringLiteral(".sha256"));
    QProcess check;
    // The manifest lists bare file names, as the expected output shows, so sha256sum finds the
    // files only when run in their folder.
    check.setWorkingDirectory(folder.path());
    check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), written->manifest});
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(check.readAllStandardOutput(), QByteArray("plant report.html: OK\nplant.pdf: OK\n"));

    QFile pdf(outputs.pdf);
    QVERIFY(pdf.open(QIODevice::Append));
    // One added byte changes the PDF's hash, and sha256sum then ends with a code other than 0.
    pdf.write("x");
    pdf.close();
    check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), written->manifest});
    QVERIFY(check.waitForFinished(10000));
    QVERIFY(check.exitCode() != 0);
}

void TestReport::aFailedWriteKeepsEveryOldFile_data() {
    QTest::addColumn<QString>("blocked"); // which of the three cannot be written
    QTest::addColumn<QString>("how");
    QTest::newRow("the PDF's place is a folder") << "pdf"
                                                 << "folder";
    QTest::newRow("the manifest's place is a FIFO") << "manifest"
                                                    << "fifo";
    QTest::newRow("the PDF's folder is missing") << "pdf"
                                                 << "missing";
}

// The report and its manifest are written as one: when any cannot be, none changes.
void TestReport::aFailedWriteKeepsEveryOldFile() {
    QFETCH(QString, blocked);
    QFETCH(QString, how);
    QTemporaryDir folder;
    const QTemporaryDir records;
    ReportOutputs outputs;
    outputs.html = folder.filePath(QStringLiteral("r.html"));
    // The folder "gone" is never created, so in that row there is no old PDF to keep.
    outputs.pdf =
        folder.filePath(how == "missing" ? QStringLiteral("gone/r.pdf") : QStringLiteral("r.pdf"));
    outputs.manifest = folder.filePath(QStringLiteral("r.sha256"));
    // The HTML could be written in every row, so its old content surviving shows that nothing is
    // replaced until all the files are known to be writable.
    writeFile(outputs.html, "old html");
    if (how != "missing")
        writeFile(outputs.pdf, "old pdf");
    const QString place = blocked == "pdf" ? outputs.pdf : outputs.manifest;
    if (how == "folder") {
        // The old PDF was just written at this place and has to make way before a folder can take
        // its name. The FIFO row needs no such step, as no manifest exists yet.
        QFile::remove(place);
        QVERIFY(QDir().mkdir(place));
    } else if (how == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
    }
    const Result<WrittenReport> written =
        writeReport(plantOf(3), english(), kLook, outputs, records.path());
    QVERIFY(!written.ok());
    // The error names the file that was in the way, not just that writing failed.
    QVERIFY2(written.error().contains(QFileInfo(place).fileName()), qPrintable(written.error()));
    QCOMPARE(readFile(outputs.html), QByteArray("old html"));
    if (how != "missing" && blocked != "pdf")
        QCOMPARE(readFile(outputs.pdf), QByteArray("old pdf"));
    // Nothing half-made is left beside them.
    QStringList left =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    // Temporary files would show up here, as hidden and special entries are listed too. Expected
    // are r.html and r.pdf for the folder row, those two and r.sha256 for the FIFO row, and r.html
    // alone for the missing folder.
    QStringList expected{"r.html"};
    if (how != "missing")
        expected << "r.pdf";
    if (blocked == "manifest")
        expected << "r.sha256";
    expected.sort();
    QCOMPARE(left, expected);
}

// --offline's seam: the last image the history knew for each address is what the report shows;
// after a change that failed or never ended what a converter holds is not known, never guessed.
void TestReport::theHistorysLastKnownStateIsReported() {
    const QByteArray first = imageOf(3, "kt-old", {127, 57, 9, 1});
    const QByteArray second = imageOf(4, "kt-new", {127, 57, 9, 1});
    RecordedHistory history;
    const auto change = [](const QString& outcome) {
        ReportChange c;
        c.when = QDateTime(QDate(2027, 1, 2), QTime(8, 30), Qt::UTC);
        c.user = QStringLiteral("fitter");
        c.host = QStringLiteral("ws-7");
        c.program = QStringLiteral("velmarix-cli 1.000");
        c.action = QStringLiteral("update");
        c.outcome = outcome;
        return c;
    };
    // The changes are listed oldest first. Address 1 is updated twice, so the second image counts;
    // address 2 is updated and then has a change with an unknown outcome, which cancels what was
    // known before.
    history.changes << RecordedChange{at(1), QStringLiteral("kt"), change("updated"), first, {}}
                    << RecordedChange{at(1), QStringLiteral("kt"), change("updated"), second,
                                      QString(64, u'f')}
                    << RecordedChange{at(2), QStringLiteral("kt2"), change("updated"), first, {}}
                    << RecordedChange{at(2), QStringLiteral("kt2"), change("unknown"), {}, {}};
    history.lastEntrySha256 = QString(64, u'c');
    const QList<FoundAddress> found = lastKnownState(history, {});
    // Four changes shrink to one entry per address.
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].state, PlantState::Converter);
    QCOMPARE(found[0].image, second);
    QCOMPARE(found[0].firmwareSha256, QString(64, u'f'));
    QCOMPARE(found[1].state, PlantState::NotLookedAt);
    // The image of the earlier, successful update must not be offered as the present one.
    QVERIFY(found[1].image.isEmpty());

    ReportData data;
    data.offline = true;
    // The found addresses go in before the history, which is then attached to the converters they
    // created. Address 2 has no known image and so becomes no converter.
    addFound(data, {}, found, {});
    addHistory(data, history);
    QCOMPARE(data.converters.size(), 1);
    QCOMPARE(data.converters[0].history.size(), 2);
    const ReadDocument document =
        readStrictly(reportHtml(data, english(), kLook, HtmlFor::Browser));
    QVERIFY2(document.error.isEmpty(), qPrintable(document.error));
    QVERIFY(document.text.contains(QStringLiteral("kt-new")));
    // The older image stays out of the report's text, although its change is still one of the two
    // in the converter's history.
    QVERIFY(!document.text.contains(QStringLiteral("kt-old")));
    QVERIFY(document.text.contains(sha256Text(second)));
    QVERIFY(document.text.contains(QStringLiteral("From the workstation's history")));
    // The hash of the history's last entry is printed, so the report can be matched to the state
    // of the journal it was made from.
    QVERIFY(document.text.contains(QString(64, u'c')));
    QVERIFY(document.text.contains(QStringLiteral("not looked at")));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
