/*
 * Tests how the texts of a language file replace the built-in English ones, from raw bytes up to
 * picking a file by the language's name. The parsing cases take one path: decodeLangFileText turns
 * bytes into text, applyLangFileText puts its lines into a table filled by Load_Default_Lang, and
 * the result is compared with the built-in table. Other cases send a table through exportLangFile
 * and back, let checkLangFileText report on a translation, or call Load_Language in a temporary
 * folder. The test class holds no data, so no case depends on another having run.
 */
#include "ShippedLanguages.h"

#include "localisation/LangExport.h"
#include "localisation/LangFile.h"
#include "localisation/ShownTexts.h"
#include "session/ProgramState.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

namespace {

LangStrings builtin() {
    LangStrings t;
    t.Load_Default_Lang();
    return t;
}

// Encodes by hand so that byte order and mark can be chosen separately, which lets a row leave the
// mark out. With bigEndian, the letter S (U+0053) becomes 00 53, otherwise 53 00.
QByteArray utf16(const QString& text, bool bigEndian, bool mark) {
    QByteArray out;
    if (mark)
        out += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // The length 1 is needed: hi and lo have no NUL after them, and hi is itself zero for
        // ASCII letters, which would otherwise be read as an empty string.
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1}
                         : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

// The first text number where the two tables differ; -1 when they agree.
int firstDifference(const LangStrings& a, const LangStrings& b) {
    for (int n = 0; n < std::max(a.size(), b.size()); ++n)
        if (n >= a.size() || n >= b.size() || a.text(n) != b.text(n))
            return n;
    return -1;
}

// The file is closed when f goes out of scope, so a loader called next sees all the bytes. The
// folder must exist already, because opening a QFile does not create one.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Qt Test runs a slot that has a partner ending in _data once per row of that partner. The column
// names there have to match the QFETCH names in the slot.
class TestLangFile : public QObject {
    Q_OBJECT
private slots:
    void builtinTable();
    void lines_data();
    void lines();
    void laterLineWins();
    void encodings_data();
    void encodings();
    void lineEnds();
    void exportReadsBack();
    void shippedEnglishFileMatchesBuiltins();
    void shippedTranslationsAreComplete_data();
    void shippedTranslationsAreComplete();
    void checkTellsTheTranslator();
    void everyTextButTheHiddenOnesIsAsked_data();
    void everyTextButTheHiddenOnesIsAsked();
    void loadLanguageFallbacks();
    void switchingShowsEnglishForMissingTexts();
    void unreadableFileKeepsBuiltins();
    void survivesNastyInput_data();
    void survivesNastyInput();
    void languageNameStaysInsideItsFolder_data();
    void languageNameStaysInsideItsFolder();
};

void TestLangFile::builtinTable() {
    const LangStrings t = builtin();
    // The list's last text lands on its number, so the whole list was taken.
    QCOMPARE(t.text(940), QStringLiteral("Other Converter Editor"));
    QCOMPARE(t.text(9), QStringLiteral("None Configuration Opened "));
    QCOMPARE(t.text(57), QStringLiteral(" / "));
    QCOMPARE(t.text(863), QStringLiteral(" SNMP "));
    QCOMPARE(t.text(109), QStringLiteral(" PROFIBUS Slave "));
    QCOMPARE(
        t.text(336),
        QStringLiteral(
            "Error! Please set the Set Communication Parameter before to create the GSD file"));
    QCOMPARE(t.text(876), QStringLiteral("Error SNMP!! GATEWAY IP 4 must be between 0 and 255"));
    // Hidden controls still get a text of their own.
    for (int n : {5, 8, 21, 36, 92, 148, 646, 711, 855, 856, 899, 938, 940})
        QVERIFY2(!t.text(n).isEmpty(), qPrintable(QString::number(n)));
    // Loading again starts from scratch.
    LangStrings again = t;
    again.setText(0, QStringLiteral("changed"));
    again.Load_Default_Lang();
    QCOMPARE(again.all(), t.all());
}

// The rows pin down how a line is split. The text starts after the first =, the character just
// before that = is dropped, and what stands between STR and there is the number. A /#/ starts a
// remark, outer blanks are trimmed, and a pilcrow at either end protects the blanks inside it.
void TestLangFile::lines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number"); // -1: nothing changes
    QTest::addColumn<QString>("text");

    const QString p = QStringLiteral("\u00B6");
    QTest::newRow("plain") << "STR19 = Set Communication" << 19 << "Set Communication";
    QTest::newRow("leading zeros") << "STR0019 = Set Communication" << 19 << "Set Communication";
    QTest::newRow("remark") << "STR19 = Set Communication /#/ step 2 button" << 19
                            << "Set Communication";
    // Trimming takes the blank before the first pilcrow and stops there; then both pilcrows go,
    // and the slash is left with a blank on either side.
    QTest::newRow("pilcrows keep blanks") << "STR57 = " + p + " / " + p << 57 << " / ";
    QTest::newRow("leading pilcrow only") << "STR57 = " + p + " /" << 57 << " /";
    // Two pilcrows with nothing between them set an empty text, while the next two rows show that
    // a bare = keeps the built-in one.
    QTest::newRow("two pilcrows empty") << "STR9 = " + p + p << 9 << "";
    QTest::newRow("nothing after =") << "STR9 =" << -1 << "";
    QTest::newRow("blanks after =") << "STR9 =    " << -1 << "";
    // The character before = is lost whatever it is, so 19 becomes 1 and text 1 changes instead of
    // text 19. In the same way 123 becomes 12 below, and a single digit leaves no number at all.
    QTest::newRow("no blank before =") << "STR19= Set Communication" << 1 << "Set Communication";
    QTest::newRow("three digits no blank") << "STR123=Begin" << 12 << "Begin";
    QTest::newRow("one digit no blank") << "STR1=x" << -1 << "";
    QTest::newRow("950") << "STR950 = x" << -1 << "";
    QTest::newRow("949") << "STR949 = last" << 949 << "last";
    QTest::newRow("negative") << "STR-1 = x" << -1 << "";
    QTest::newRow("not a number") << "STRx = y" << -1 << "";
    QTest::newRow("lower case") << "str19 = x" << -1 << "";
    QTest::newRow("no =") << "STR19 x" << -1 << "";
    QTest::newRow("plus sign") << "STR+19 = x" << 19 << "x";
    QTest::newRow("hex is not a number") << "STR$13 = x" << -1 << "";
    QTest::newRow("huge number") << "STR99999999999999999999 = x" << -1 << "";
    QTest::newRow("indented and trailing control chars") << "\t  STR4 = Four \t" << 4 << "Four";
    QTest::newRow("second = is text") << "STR4 = a=b" << 4 << "a=b";
    QTest::newRow("only a remark") << "STR4 = /#/ note" << -1 << "";
    QTest::newRow("remark leaves pilcrow text")
        << "STR4 = " + p + " x " + p + " /#/ r" << 4 << " x ";
    QTest::newRow("text after pilcrow dropped") << "STR4 = ab" + p + "cd" << 4 << "ab";
    QTest::newRow("blanks inside field") << "STR 4  = x" << 4 << "x";
    QTest::newRow("heading line") << "[Main window]" << -1 << "";
}

// The whole table is compared, not just the named text. For the row with STR19= this means that
// text 1 must change and text 19 must not.
void TestLangFile::lines() {
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QString, text);

    LangStrings table = builtin();
    applyLangFileText(table, line);
    LangStrings expected = builtin();
    if (number >= 0)
        expected.setText(number, text);
    QCOMPARE(table.all(), expected.all());
}

// Lines apply in file order. The last one has no text after =, so it is skipped and does not clear
// what the line before it set.
void TestLangFile::laterLineWins() {
    LangStrings table = builtin();
    applyLangFileText(table, QStringLiteral("STR0 = one\nSTR0 = two\nSTR1 = kept\nSTR1 =\n"));
    QCOMPARE(table.text(0), QStringLiteral("two"));
    QCOMPARE(table.text(1), QStringLiteral("kept"));
}

// The mark decides the encoding: without one, the bytes are read as Windows-1252, whatever they
// were written as.
void TestLangFile::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text0"); // null: text 0 unchanged

    const QString content = QStringLiteral("STR0 = \u00B6 Grüße \u20AC \u00B6\r\n");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + content.toUtf8() << " Grüße € ";
    QTest::newRow("utf-16 le bom") << utf16(content, false, true) << " Grüße € ";
    QTest::newRow("utf-16 be bom") << utf16(content, true, true) << " Grüße € ";
    // Without a mark, the zero byte after the S counts as a NUL and ends the text there, so no
    // line is found.
    QTest::newRow("utf-16 without bom") << utf16(content, false, false) << QString();
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the e would become part of it.
    QTest::newRow("windows-1252") << QByteArray("STR0 = \xB6 Gr\xFC\xDF"
                                                "e \x80 \xB6\r\n")
                                  << " Grüße € ";
    QTest::newRow("windows-1252 unassigned bytes")
        << QByteArray("STR0 = \x81\x8D\x8F\x90\x9D\n")
        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    // C2 B6 is read as two characters, a letter and then a pilcrow that ends the text, so the
    // letter alone remains.
    QTest::newRow("utf-8 without bom is 1252")
        << content.toUtf8() << QStringLiteral("\u00C2"); // the pilcrow's second byte is B6
    QTest::newRow("malformed utf-8") << QByteArray("\xEF\xBB\xBFSTR0 = a\xC3z\n") << "a\uFFFDz";
    // The length 31 is given because the array would otherwise end at the NUL inside the literal.
    // The second STR0 line lies behind that NUL and must not be reached, or text 0 would be "no".
    QTest::newRow("nul ends the text")
        << QByteArray("STR1 = x\nSTR0 = ab\0cd\nSTR0 = no", 31) << "ab";
}

void TestLangFile::encodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text0);
    LangStrings table = builtin();
    applyLangFileText(table, decodeLangFileText(bytes));
    QCOMPARE(table.text(0), text0.isNull() ? builtin().text(0) : text0);
}

// One text mixes CR LF, LF and a lone CR, has an empty line in it and no line end after its last
// line; all five texts must still arrive.
void TestLangFile::lineEnds() {
    LangStrings table = builtin();
    applyLangFileText(table,
                      decodeLangFileText("STR0 = a\r\nSTR1 = b\nSTR2 = c\rSTR3 = d\n\r\nSTR4 = e"));
    QCOMPARE(table.text(0), QStringLiteral("a"));
    QCOMPARE(table.text(1), QStringLiteral("b"));
    QCOMPARE(table.text(2), QStringLiteral("c"));
    QCOMPARE(table.text(3), QStringLiteral("d"));
    QCOMPARE(table.text(4), QStringLiteral("e"));
}

// The table is filled with a wrong text first, so a text that the export left out would still read
// "changed" and fail the comparison.
void TestLangFile::exportReadsBack() {
    const LangStrings reference = builtin();
    LangStrings table;
    table.Load_Default_Lang();
    for (int n = 0; n < table.size(); ++n)
        table.setText(n, QStringLiteral("changed"));
    // Empty built-in entries have no line, so start the read-back from empty texts there.
    for (int n = 0; n < table.size(); ++n)
        if (reference.text(n).isEmpty())
            table.setText(n, QString());
    const QByteArray file = exportLangFile(reference);
    QVERIFY(file.startsWith("\xEF\xBB\xBF"));
    applyLangFileText(table, decodeLangFileText(file));
    QCOMPARE(table.all(), reference.all());
}

// Bytes are compared, not parsed texts, so the mark, the line ends and the order count too. After
// a change to a built-in text, the shipped file has to be exported again.
void TestLangFile::shippedEnglishFileMatchesBuiltins() {
    QFile file(QStringLiteral(VELMARIX_SHIPPED_ENGLISH));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The shipped file is the export of the built-in texts, so it reads back to them.
    QCOMPARE(file.readAll(), exportLangFile(builtin()));
}

void TestLangFile::shippedTranslationsAreComplete_data() {
    QTest::addColumn<QString>("name");
    // English is the built-in texts' own file, checked above.
    for (const char* name : kShippedLanguages)
        if (QString::fromUtf8(name) != u"English")
            QTest::newRow(name) << QString::fromUtf8(name);
}

// Every text the windows show is translated, with the blanks the joins need; and the file is
// UTF-8 with a byte-order mark, as shipped.
void TestLangFile::shippedTranslationsAreComplete() {
    QFETCH(QString, name);
    QFile file(QStringLiteral(VELMARIX_SHIPPED_LANGUAGES) + "/" + name + ".lng");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const LangFileCheck check = checkLangFileText(decodeLangFileText(bytes), shownTextNumbers());
    QVERIFY(check.ignored.isEmpty());
    QCOMPARE(check.leftInEnglish, QList<int>{});
    for (const LangFileCheck::Blanks& b : check.blanksDiffer)
        qWarning() << b.number << b.text;
    QVERIFY(check.blanksDiffer.isEmpty());
    // Translated, not copied: the step buttons differ from English.
    LangStrings table = builtin();
    applyLangFileText(table, decodeLangFileText(bytes));
    for (int n : {17, 18, 19, 20})
        QVERIFY2(table.text(n) != builtin().text(n), qPrintable(table.text(n)));
}

void TestLangFile::checkTellsTheTranslator() {
    const QString file = QString::fromUtf8("/#/ a remark line\r\n"
                                           "\r\n"
                                           "Heading without STR\r\n"
                                           "STR17 = Neue Konfiguration\r\n"
                                           "STR0017 = Neue Konfiguration\r\n"
                                           "STR18= no blank before the equals sign\r\n"
                                           "STR950 = out of range\r\n"
                                           "STR19 = \r\n"
                                           "STR20 no equals sign\r\n"
                                           "STR9 = Keine Konfiguration\r\n"
                                           "STR57 = \xc2\xb6 von \xc2\xb6\r\n"
                                           "STR0 = \xc2\xb6 Beginn\r\n");
    // The list names the texts that should be translated. 17 and 57 are set; 18 is missed because
    // its line changes text 1, 19 has nothing after = and 20 has no = at all.
    const LangFileCheck check = checkLangFileText(file, {0, 9, 17, 18, 19, 20, 57});
    QList<std::pair<int, LangLine::Verdict>> ignored;
    for (const LangFileCheck::Ignored& i : check.ignored)
        ignored.append({i.line, i.why});
    QCOMPARE(ignored, (QList<std::pair<int, LangLine::Verdict>>{{3, LangLine::NoStr},
                                                                {7, LangLine::OutOfRange},
                                                                {8, LangLine::EmptyText},
                                                                {9, LangLine::NoEquals}}));
    // "STR18=" changes text 1, and the check says so; leading zeros are fine.
    QCOMPARE(check.misread.size(), 1);
    QCOMPARE(check.misread.front().line, 6);
    QCOMPARE(check.misread.front().written, QStringLiteral("18"));
    QCOMPARE(check.misread.front().number, 1);
    // A misread line alone is enough to report.
    QVERIFY(!checkLangFileText(QStringLiteral("STR18= x\r\n"), {1}).clean());
    QVERIFY(checkLangFileText(QStringLiteral("STR1 = x\r\n"), {1}).clean());
    // So 18, 19 and 20 stay in English.
    QCOMPARE(check.leftInEnglish, (QList<int>{18, 19, 20}));
    // Text 9 lost its trailing blank; text 0 gained a leading one; text 57 is right.
    QList<int> blanks;
    for (const LangFileCheck::Blanks& b : check.blanksDiffer)
        blanks.append(b.number);
    // The order is that of the file, where STR9 stands before STR0, not that of the numbers.
    QCOMPARE(blanks, (QList<int>{9, 0}));
}

void TestLangFile::everyTextButTheHiddenOnesIsAsked_data() {
    QTest::addColumn<int>("number");
    for (int n = 0; n < Num_Lang_Strings; ++n)
        if (!builtinText(n).isEmpty())
            QTest::addRow("text %d", n) << n;
}

// A translator is asked for every text of the table, so a new one cannot be missed; only the
// wordings of ours for hidden controls and other models' texts are not asked for.
void TestLangFile::everyTextButTheHiddenOnesIsAsked() {
    QFETCH(int, number);
    // The pattern is anchored at both ends, so the whole text has to match: Step 5 to Step 8 are
    // hidden, while Step 1 is asked for.
    static const QRegularExpression hidden(
        "^(Other Model Setting|Other Converter Editor|Advanced Functions|Step [5-8])$");
    // An empty file translates nothing, so leftInEnglish then lists the very numbers that are
    // asked for.
    const bool asked =
        checkLangFileText(QString(), shownTextNumbers()).leftInEnglish.contains(number);
    QCOMPARE(asked, !hidden.match(builtinText(number)).hasMatch());
}

// The three steps build on each other: the folder starts empty, then gets English.lng, then
// Deutsch.lng, and each load has to find the best match among what is there.
void TestLangFile::loadLanguageFallbacks() {
    QTemporaryDir dir;
    ProgramState state;
    state.setProgramFolder(dir.path());
    QVERIFY(QDir().mkpath(state.Dir_Language));

    // Neither the named file nor English.lng: built-in texts, name falls back to English.
    state.Language_Name = QStringLiteral("Deutsch");
    Load_Language(state);
    QCOMPARE(state.Language_Name, QStringLiteral("English"));
    QCOMPARE(state.Lang_Strings.all(), builtin().all());

    writeFile(state.Dir_Language + "/English.lng", "STR0 = Start\n");
    // The load before this one changed Language_Name to English, so the wanted name has to be set
    // again.
    state.Language_Name = QStringLiteral("Deutsch");
    Load_Language(state);
    QCOMPARE(state.Language_Name, QStringLiteral("English"));
    QCOMPARE(state.Lang_Strings.text(0), QStringLiteral("Start"));

    writeFile(state.Dir_Language + "/Deutsch.lng", "STR0 = Anfang\n");
    state.Language_Name = QStringLiteral("Deutsch");
    Load_Language(state);
    QCOMPARE(state.Language_Name, QStringLiteral("Deutsch"));
    QCOMPARE(state.Lang_Strings.text(0), QStringLiteral("Anfang"));
    QCOMPARE(state.Lang_Strings.text(1), QStringLiteral("Step 1")); // the file has no STR1
}

// B has no STR1, so after the switch text 1 must be the built-in one and not the a1 of the
// language before. That holds only if a load starts from the built-in texts again.
void TestLangFile::switchingShowsEnglishForMissingTexts() {
    QTemporaryDir dir;
    ProgramState state;
    state.setProgramFolder(dir.path());
    QVERIFY(QDir().mkpath(state.Dir_Language));
    writeFile(state.Dir_Language + "/A.lng", "STR0 = a0\nSTR1 = a1\n");
    writeFile(state.Dir_Language + "/B.lng", "STR0 = b0\n");
    state.Language_Name = QStringLiteral("A");
    Load_Language(state);
    state.Language_Name = QStringLiteral("B");
    Load_Language(state);
    QCOMPARE(state.Lang_Strings.text(0), QStringLiteral("b0"));
    QCOMPARE(state.Lang_Strings.text(1), QStringLiteral("Step 1"));
}

void TestLangFile::unreadableFileKeepsBuiltins() {
    QTemporaryDir dir;
    LangStrings table = builtin();
    (void)Read_Lang_File(table, dir.path()); // a folder cannot be read as a file
    (void)Read_Lang_File(table, dir.path() + "/missing.lng");
    QCOMPARE(table.all(), builtin().all());
}

void TestLangFile::survivesNastyInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("number"); // -1: nothing changes
    QTest::addColumn<QString>("text");

    // Random bytes hold no line that begins with "STR" and a number: nothing applies.
    QRandomGenerator rng(1234);
    // The array may start uninitialised because fillRange overwrites all of it: 1048576 bytes are
    // 262144 whole quint32 values. The fixed seed gives the same bytes in each run.
    QByteArray random(1 << 20, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    QTest::newRow("random binary") << random << -1 << QString();
    QTest::newRow("random binary after utf-16 mark")
        << QByteArray("\xFF\xFE") + random << -1 << QString();
    QTest::newRow("truncated utf-16")
        << QByteArray("\xFE\xFF\x00S\x00T\x00R\x00", 9) << -1 << QString();
    QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << -1 << QString();
    // Each byte of the cut sequence becomes a replacement character.
    QTest::newRow("truncated utf-8 sequence")
        << QByteArray("\xEF\xBB\xBFSTR0 = \xE2\x82") << 0 << QStringLiteral("\uFFFD\uFFFD");
    QTest::newRow("1 MB line") << "STR0 = " + QByteArray(1 << 20, 'x') << 0
                               << QString(1 << 20, u'x');
    QTest::newRow("1 MB number field")
        << "STR" + QByteArray(1 << 20, '9') + " = x" << -1 << QString();
    QByteArray big;
    // Each line sets the same text, so the outcome is simple although the reader has to go through
    // 50 MiB. Reserving first avoids copying the array again and again as it grows.
    big.reserve(50 << 20);
    while (big.size() < (50 << 20))
        big += "STR123 = some text of a language line /#/ remark\r\n";
    QTest::newRow("50 MB file") << big << 123 << QStringLiteral("some text of a language line");
}

void TestLangFile::survivesNastyInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, number);
    QFETCH(QString, text);
    LangStrings table = builtin();
    applyLangFileText(table, decodeLangFileText(bytes));
    LangStrings expected = builtin();
    if (number >= 0)
        expected.setText(number, text);
    QCOMPARE(firstDifference(table, expected), -1); // the texts themselves may be megabytes
}

QTEST_GUILESS_MAIN(TestLangFile)
void TestLangFile::languageNameStaysInsideItsFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>(
        "planted"); // where a file of that name would be, from the program folder
    QTest::newRow("up and out") << "../outside/evil"
                                << "outside/evil.lng";
    QTest::newRow("further up") << "../../evil"
                                << "../evil.lng";
    QTest::newRow("into a subfolder") << "sub/evil"
                                      << "LANGUAGE/sub/evil.lng";
    QTest::newRow("parent itself") << ".."
                                   << "LANGUAGE/...lng";
    // Where only / separates folders, this is a single file name with a backslash in it; the name
    // has to be refused there too.
    QTest::newRow("Windows separator") << "sub\\evil"
                                       << "LANGUAGE/sub\\evil.lng";
}

// A file is planted exactly where each name would lead, so a loader that followed the name would
// find it and show EVIL. The fallback therefore cannot come from a file that is merely missing.
void TestLangFile::languageNameStaysInsideItsFolder() {
    QFETCH(QString, name);
    QFETCH(QString, planted);
    QTemporaryDir root;
    ProgramState state;
    // The program folder lies one level below the temporary root, so ../../evil still lands inside
    // the root and is removed along with it.
    state.setProgramFolder(root.path() + "/program");
    QVERIFY(QDir().mkpath(state.Dir_Language + "/sub"));
    QVERIFY(QDir().mkpath(root.path() + "/program/outside"));
    const QString plantedPath = root.path() + "/program/" + planted;
    writeFile(plantedPath, "STR0 = EVIL\r\n");
    writeFile(state.Dir_Language + "/English.lng", "STR0 = From English.lng\r\n");

    // A name that is not one file name counts as a missing file: English, from English.lng.
    state.Language_Name = name;
    Load_Language(state);
    QCOMPARE(state.Language_Name, QStringLiteral("English"));
    QCOMPARE(state.Lang_Strings.text(0), QStringLiteral("From English.lng"));
}

#include "tst_lang_file.moc"
