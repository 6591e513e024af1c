/*
 * Runs a table of texts through Parse_Int_Def and compares the results with expected ints. The
 * data slot fills the rows and the test slot is called once per row. Rows up to "minus zero" have
 * to parse; from "empty" on the text has to be refused, which shows as the caller's default coming
 * back.
 */
#include "common/ParseInt.h"

#include <QTest>

using velmarix::Parse_Int_Def;

class TestParseInt : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
};

void TestParseInt::parses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // Has to equal the -7 that parses() passes as default. No accepted row expects -7, so a
    // refusal can't be mistaken for a parsed number.
    const int def = -7;
    QTest::newRow("decimal") << "123" << 123;
    QTest::newRow("leading zeros") << "000042" << 42;
    QTest::newRow("leading blanks") << "   8" << 8;
    QTest::newRow("plus sign") << "+8" << 8;
    QTest::newRow("minus sign") << "-8" << -8;
    QTest::newRow("blank then sign") << "  -1" << -1;
    QTest::newRow("dollar hex") << "$FF" << 255;
    QTest::newRow("x hex") << "x1f" << 31;
    QTest::newRow("X hex") << "X1F" << 31;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0XaB" << 171;
    QTest::newRow("minus dollar") << "-$10" << -16;
    QTest::newRow("plus 0x") << "+0x10" << 16;
    QTest::newRow("blank minus 0x") << " -0x7F" << -127;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 doesn't fit an int, while the column takes
    // exactly an int.
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("hex max") << "$7FFFFFFF" << 2147483647;
    // The magnitude 80000000 hex is one more than int max, so it is valid only behind a minus;
    // "hex one past max" has the same digits without it.
    QTest::newRow("hex min") << "-$80000000" << int(-2147483647 - 1);
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus zero") << "-0" << 0;

    QTest::newRow("empty") << "" << def;
    QTest::newRow("blanks only") << "   " << def;
    QTest::newRow("sign only") << "-" << def;
    QTest::newRow("bare dollar") << "$" << def;
    QTest::newRow("bare 0x") << "0x" << def;
    QTest::newRow("sign and bare prefix") << "-x" << def;
    QTest::newRow("trailing blank") << "12 " << def;
    QTest::newRow("inner blank") << "1 2" << def;
    QTest::newRow("blank after sign") << "- 1" << def;
    QTest::newRow("two signs") << "--1" << def;
    QTest::newRow("tab is no blank") << "\t1" << def;
    QTest::newRow("letters") << "abc" << def;
    QTest::newRow("hex digit without prefix") << "1F" << def;
    QTest::newRow("decimal point") << "1.0" << def;
    QTest::newRow("one past max") << "2147483648" << def;
    QTest::newRow("one past min") << "-2147483649" << def;
    // The bits of $FFFFFFFF would be -1 in a 32-bit int; the row demands the default instead of
    // that wrap.
    QTest::newRow("hex overflow") << "$FFFFFFFF" << def;
    QTest::newRow("hex one past max") << "0x80000000" << def;
    QTest::newRow("huge") << "99999999999999999999999" << def;
    // Unicode classes this character and the next as decimal digits, so a parser built on a
    // general digit test would return 1 for both.
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0661") << def;
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\uFF11") << def;
}

void TestParseInt::parses() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(Parse_Int_Def(text, -7), expected);
}

QTEST_GUILESS_MAIN(TestParseInt)
#include "tst_parse_int.moc"
