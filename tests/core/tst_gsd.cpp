/*
 * Checks the GSD text that buildGsdText makes from an input and an output length, and the file
 * that Write_GSD_File stores from it. One worked example is compared byte for byte with a golden
 * file; the other tests look at line ends, heading frames, the module and slot lists and the
 * largest lengths allowed. The expected module lists are rebuilt here from a short notation, so a
 * change to the text's layout has to be made in the golden file and in these tests alike.
 */
#include "gsd/GsdWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

namespace {

// Opened without the text flag, so CR LF stays as it is and the comparison is byte for byte. A
// missing file ends the whole run through qFatal instead of passing on empty text.
QByteArray golden(const char* name) {
    QFile f(QStringLiteral(VELMARIX_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", name);
    return f.readAll();
}

// Needs text in which each line ends with CR LF: the split is at LF, and chop(1) takes the last
// character without checking that it is a CR. "a\r\nb\r\n" gives "a" and "b".
QList<QByteArray> linesOf(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // after the last CR LF
    for (QByteArray& l : lines)
        l.chop(1);
    return lines;
}

// The result includes `from` and stops just before `to`, which is searched for from `begin` on.
// Both must occur in the text.
QByteArray section(const QByteArray& text, const char* from, const char* to) {
    const qsizetype begin = text.indexOf(from);
    const qsizetype end = text.indexOf(to, begin);
    return text.mid(begin, end - begin);
}

} // namespace

class TestGsd : public QObject {
    Q_OBJECT
private slots:
    void workedExampleIsByteExact();
    void everyLineEndsWithCrLf();
    void framesAndHeadings();
    void modules_data();
    void modules();
    void lengthsThatDoNotFit_data();
    void lengthsThatDoNotFit();
    void fileName_data();
    void fileName();
    void writesAndReplaces();
};

// 100 input bytes make a module of 64 and one of 36, and 20 output bytes make one of 20. The
// second number of a module is its size less one: 0x3F, 0x23 and 0x13.
void TestGsd::workedExampleIsByteExact() {
    const QByteArray text = buildGsdText(100, 20);
    QCOMPARE(text, golden("gsd_in100_out20.gsd"));
    QVERIFY(
        text.contains("Max_Module=3\r\nModul_Offset=1\r\nMax_Input_Len=100\r\nMax_Output_Len=20\r\n"
                      "Max_Data_Len=120\r\n"));
    QVERIFY(text.contains(
        "Module=\"DI  (PORT1)    \" 0x42,0x3F,0x00,0x01\r\n1\r\nEndModule\r\n"
        "Module=\"DI  (PORT2)    \" 0x42,0x23,0x00,0x02\r\n2\r\nEndModule\r\n"
        "Module=\"DO  (PORT3)    \" 0x82,0x13,0x00,0x03\r\n3\r\nEndModule\r\n"
        "\r\n\r\n\r\nSlotDefinition\r\n"
        "Slot(1) = \"Slot 1\" 1 1\r\nSlot(2) = \"Slot 2\" 2 2\r\nSlot(3) = \"Slot 3\" 3 3\r\n"
        "EndSlotDefinition\r\n\r\n\r\n\r\n\r\n"));
    QVERIFY(text.endsWith("EndSlotDefinition\r\n\r\n\r\n\r\n\r\n"));
    QVERIFY(text.contains("\r\nIdent_Number = 0x4853\r\n"));
}

void TestGsd::everyLineEndsWithCrLf() {
    const QByteArray text = buildGsdText(244, 244);
    QVERIFY(text.endsWith("\r\n"));
    // Equal counts mean that no LF and no CR stands alone outside a CR LF pair.
    QCOMPARE(text.count('\n'), text.count("\r\n"));
    QCOMPARE(text.count('\r'), text.count("\r\n"));
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the test.
    for (char c : text)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
}

void TestGsd::framesAndHeadings() {
    const QList<QByteArray> lines = linesOf(buildGsdText(0, 0));
    QCOMPARE(lines[0], QByteArray(";"));
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(lines[i].size(), 85);
    QVERIFY(lines[4].startsWith(";* Vendor:   "));
    for (int i = 5; i <= 10; ++i)
        QVERIFY(lines[i].startsWith(";*" + QByteArray(11, ' ')));
    QCOMPARE(lines[21], QByteArray());
    QCOMPARE(lines[22], QByteArray());
    QCOMPARE(lines[23], QByteArray("#Profibus_DP"));

    // The number is the full length of the title line and of the frame lines above and below it.
    // It differs between headings, so it is listed for each.
    const std::pair<const char*, int> headings[] = {
        {"Prm-Text-Def-List", 85},     {"Ext-User-Prm-Data-Def-List", 86},
        {"General DP Keywords", 86},   {"Supported baudrates", 79},
        {"Slave specific values", 79}, {"User-Prm-Data", 79},
        {"Modulstatus", 79},           {"Module-Definition-List", 79}};
    for (const auto& [title, width] : headings) {
        const QByteArray titleLine = ";==== " + QByteArray(title) + " ";
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&](const QByteArray& l) { return l.startsWith(titleLine); });
        // Has to come before `it` is used: on failure QVERIFY2 leaves the test, and the end
        // iterator is never dereferenced.
        QVERIFY2(it != lines.end(), title);
        QCOMPARE(it->size(), width);
        QCOMPARE(*(it - 1), ";" + QByteArray(width - 1, '='));
        QCOMPARE(*(it + 1), ";" + QByteArray(width - 1, '='));
        QCOMPARE(*(it + 2), QByteArray());
        QVERIFY(it->endsWith("="));
    }
}

// An entry such as "DI4:33:04" means kind DI, port and slot 4, size byte 0x33 and last byte 0x04.
// 244 bytes are 3 x 64 + 52, so the fourth module has 51 = 0x33. Numbering runs on from the DI to
// the DO modules.
void TestGsd::modules_data() {
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<QByteArray>("moduleList");
    QTest::addColumn<QByteArray>("maxLines");

    QTest::newRow("0/0") << 0 << 0 << QByteArray()
                         << QByteArray(
                                "Max_Module=0 Max_Input_Len=0 Max_Output_Len=0 Max_Data_Len=0");
    QTest::newRow("64 in") << 64 << 0 << QByteArray("DI1:3F:01")
                           << QByteArray(
                                  "Max_Module=1 Max_Input_Len=64 Max_Output_Len=0 Max_Data_Len=64");
    QTest::newRow("65 in") << 65 << 0 << QByteArray("DI1:3F:01 DI2:00:02")
                           << QByteArray(
                                  "Max_Module=2 Max_Input_Len=65 Max_Output_Len=0 Max_Data_Len=65");
    QTest::newRow("244/244")
        << 244 << 244
        << QByteArray(
               "DI1:3F:01 DI2:3F:02 DI3:3F:03 DI4:33:04 DO5:3F:05 DO6:3F:06 DO7:3F:07 DO8:33:08")
        << QByteArray("Max_Module=8 Max_Input_Len=244 Max_Output_Len=244 Max_Data_Len=488");
    QTest::newRow("negative: no module, Max_ shows it")
        << -5 << 1 << QByteArray("DO1:00:01")
        << QByteArray("Max_Module=1 Max_Input_Len=-5 Max_Output_Len=1 Max_Data_Len=-4");
}

void TestGsd::modules() {
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(QByteArray, moduleList);
    QFETCH(QByteArray, maxLines);

    const QByteArray text = buildGsdText(input, output);
    // The line ends on both sides make this a match of the whole line, so "Max_Module=1" isn't
    // found in "Max_Module=10".
    for (const QByteArray& line : maxLines.split(' '))
        QVERIFY2(text.contains("\r\n" + line + "\r\n"), line.constData());

    QByteArray expectedModules;
    QByteArray expectedSlots;
    // Splitting an empty list would still give one empty entry, and parts[1] would then be out of
    // range.
    if (!moduleList.isEmpty()) {
        for (const QByteArray& m : moduleList.split(' ')) {
            const QList<QByteArray> parts = m.split(':');
            const QByteArray kind = parts[0].left(2);
            const QByteArray k = parts[0].mid(2);
            expectedModules += "Module=\"" + kind + "  (PORT" + k + ")    \" " +
                               (kind == "DI" ? "0x42" : "0x82") + ",0x" + parts[1] + ",0x00,0x" +
                               parts[2] + "\r\n" + k + "\r\nEndModule\r\n";
            expectedSlots += "Slot(" + k + ") = \"Slot " + k + "\" " + k + " " + k + "\r\n";
        }
    }
    const QByteArray list = section(text, ";==== Module-Definition-List", "SlotDefinition");
    // `list` begins with the title line, so the first "\r\n;=" leads to the frame line below it.
    // The + 4 further down skips that line's CR LF and the CR LF of the blank line after it, which
    // leaves the modules.
    const QByteArray afterHeading = list.mid(list.indexOf("\r\n;=") + 2);
    QCOMPARE(afterHeading.mid(afterHeading.indexOf("\r\n") + 4), expectedModules + "\r\n\r\n\r\n");
    QVERIFY(text.endsWith("SlotDefinition\r\n" + expectedSlots +
                          "EndSlotDefinition\r\n\r\n\r\n\r\n\r\n"));
}

// 64 x 255 = 16320 bytes fill 255 modules, and one more byte needs a 256th. Both kinds count
// together: 200 + 56 = 256 is too many. With two int maximums a plain int sum would overflow,
// while a negative length adds no module.
void TestGsd::lengthsThatDoNotFit_data() {
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("fits");
    QTest::newRow("255 modules") << 64 * 255 << 0 << true;
    QTest::newRow("256 modules") << 64 * 255 + 1 << 0 << false;
    QTest::newRow("split across kinds") << 64 * 200 << 64 * 56 << false;
    QTest::newRow("int max") << 2147483647 << 2147483647 << false;
    QTest::newRow("int min counts no module") << int(-2147483647 - 1) << 244 << true;
}

void TestGsd::lengthsThatDoNotFit() {
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(bool, fits);
    QCOMPARE(gsdLengthsFit(input, output), fits);
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.gsd";
    const Status written = Write_GSD_File(path, input, output);
    QCOMPARE(written.ok(), fits);
    // The folder is new for each row, so a file at this path can only come from the call above.
    // Refused lengths must leave no file behind.
    QCOMPARE(QFile::exists(path), fits);
    if (fits)
        QVERIFY(buildGsdText(input, output).endsWith("EndSlotDefinition\r\n\r\n\r\n\r\n\r\n"));
    else
        QVERIFY(buildGsdText(input, output).isEmpty());
}

// ".gsd" is added unless the name already ends with it in upper, lower or mixed case. Only the end
// counts, so "conv.gsd.txt" still gets one.
void TestGsd::fileName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("used");
    QTest::newRow("appended") << "Conv"
                              << "Conv.gsd";
    QTest::newRow("upper case kept") << "Conv.GSD"
                                     << "Conv.GSD";
    QTest::newRow("mixed case kept") << "/tmp/a.Gsd"
                                     << "/tmp/a.Gsd";
    QTest::newRow("other extension") << "conv.gsd.txt"
                                     << "conv.gsd.txt.gsd";
    QTest::newRow("just the dot") << "conv."
                                  << "conv..gsd";
}

void TestGsd::fileName() {
    QFETCH(QString, chosen);
    QFETCH(QString, used);
    QCOMPARE(gsdFileName(chosen), used);
}

// The second write goes to the same path and must leave exactly the second text, with nothing of
// the first. A folder that doesn't exist has to come back as a failed Status.
void TestGsd::writesAndReplaces() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/c.gsd";
    QVERIFY(Write_GSD_File(path, 10, 10).ok());
    QVERIFY(Write_GSD_File(path, 100, 20).ok());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), buildGsdText(100, 20));
    QVERIFY(!Write_GSD_File(dir.path() + "/missing/c.gsd", 1, 1).ok());
}

QTEST_GUILESS_MAIN(TestGsd)
#include "tst_gsd.moc"
