// The checks of a whole plan before its first write, and a rollout's stages.

#include "common/Ipv4Text.h"
#include "common/TerminalText.h"
#include "localisation/LangStrings.h"
#include "pargen/ParGenFile.h"
#include "plant/PlanChecks.h"
#include "plant/RolloutStages.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace velmarix;

namespace {

// "line;name;ip/mask;gateway (- for none);station name;id;in/out;segment;address": a plan row
// of the values its converter will hold, an empty segment or address for none.
PlanRow row(const QString& rowText) {
    // The split keeps empty parts, so a text ending in ";;" still gives nine fields: A below ends
    // in two empty ones, for segment and address. No value can itself hold a semicolon; a test
    // that needs one sets the field on the returned row.
    const QStringList f = rowText.split(u';');
    Q_ASSERT(f.size() == 9);
    PlanRow r;
    r.line = f[0].toInt();
    r.name = f[1];
    r.fields = parGenDefaultFields();
    const QStringList ipMask = f[2].split(u'/');
    splitOctets(ipMask[0], r.fields.ip);
    splitOctets(ipMask[1], r.fields.mask);
    // With "-" the gateway octets keep what parGenDefaultFields() put there, and it is this flag
    // that tells the checks to leave them alone.
    r.fields.gatewayEnabled = f[3] != u'-';
    if (r.fields.gatewayEnabled)
        splitOctets(f[3], r.fields.gateway);
    r.fields.stationName = f[4];
    r.fields.slaveId = f[5];
    const QStringList bytes = f[6].split(u'/');
    // In and out are the converter's here: "100/20" is 100 in and 20 out, which agrees with
    // GsdLengths{20, 100} in optionsFor(), since the GSD file counts from the master's side.
    r.fields.bytesIn = bytes[0];
    r.fields.bytesOut = bytes[1];
    if (!f[7].isEmpty())
        r.segment = f[7];
    // Without an address the row's own IP counts as the place where the converter answers now.
    // That also decides the column of an address_twice problem: "address" when this is set, "ip"
    // when it is not.
    if (!f[8].isEmpty())
        r.answersAt = dottedDecimalAddress(f[8]);
    return r;
}

QList<PlanRow> rows(const QStringList& rowTexts) {
    QList<PlanRow> out;
    for (const QString& rowText : rowTexts)
        out << row(rowText);
    return out;
}

// Supplies the English texts the expectations quote. The object is returned by value, so jsonRow()
// can replace texts in its own without touching another test.
LangStrings english() {
    LangStrings texts;
    texts.Load_Default_Lang();
    return texts;
}

// Powers of two, so that flags can be joined in the table's int column and tested one by one in
// optionsFor(). A further option takes the next free bit, 16.
enum Option { None = 0, SameNames = 1, GsdChanged = 2, NoGsdRecord = 4, ReadOnly = 8 };

// The last GSD file of configuration "G": 20 bytes in for the master (the converter's out),
// 100 out (the converter's in).
PlanCheckOptions optionsFor(int flags) {
    PlanCheckOptions options;
    options.allowSameNames = flags & SameNames;
    options.gsdChanged = flags & GsdChanged;
    options.readOnly = flags & ReadOnly;
    // With NoGsdRecord the callback stays unset, which is another case than a callback that
    // returns nothing: the first has no records at all, the second none for the configuration
    // asked about. Neither may lead to a byte count problem.
    if (!(flags & NoGsdRecord))
        options.lastGsd = [](const QString& name) -> std::optional<GsdLengths> {
            if (name == QLatin1String("G"))
                return GsdLengths{20, 100};
            return std::nullopt;
        };
    return options;
}

// "3 ip ip_twice" for each problem.
QStringList summaryOf(const QList<PlanProblem>& problems) {
    // Column and rule go in with one arg() call, so a "%" in the column is not taken for a marker.
    // The order of the problems is kept, so comparing summaries checks the order as well.
    QStringList out;
    for (const PlanProblem& p : problems)
        out << QStringLiteral("%1 %2 %3").arg(p.line).arg(p.column, planRuleId(p.rule));
    return out;
}

// Brings no problem of its own: no gateway, no segment, no separate address and no GSD file under
// its name. Many plans below pair it with a second row, so its values recur in the expected texts.
const QString A = "2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;;";

} // namespace

// Qt Test runs the private slots as tests. One whose name ends in _data only fills the table for
// the slot of the same name without that ending, which then runs once per row. A plain helper
// therefore belongs in the namespace above, not among the slots.
class TestPlanChecks : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void hostileTextIsExcerpted();
    void aPlanOfNamesNamesTheConfiguration();
    void jsonRow();
    void hints();
    void stagesParsed_data();
    void stagesParsed();
    void stagesSplit_data();
    void stagesSplit();
    void nextStage_data();
    void nextStage();
    void maxFailures_data();
    void maxFailures();
};

void TestPlanChecks::rules_data() {
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("problems"); // "line column rule"
    QTest::addColumn<QString>("said");         // in the first problem's text

    // Takes its arguments in another order than the columns, so that the text and the options can
    // be left out, but must stream them in the columns' order. A row with options and no text
    // passes {} for said.
    const auto add = [](const char* name, const QStringList& plan, const QStringList& problems,
                        const QString& said = {}, int options = None) {
        QTest::newRow(name) << plan << options << problems << said;
    };
    add("a sound plan", {A, "3;B;10.0.0.6/255.255.255.0;10.0.0.1;kt-b;6;100/20;S1;"}, {});

    // An IP given twice: compared as the checks read it.
    add("IP twice", {A, "3;B;10.0.0.5/255.255.255.0;-;kt-b;6;100/20;;"}, {"3 ip ip_twice"},
        "the IP 10.0.0.5 is given twice (line 2 too)");
    // "$5" is the octet 5 in hexadecimal. Comparing the typed texts would miss the clash, and the
    // message shows the decimal form.
    add("IP twice, hexadecimal octet", {A, "3;B;10.0.0.$5/255.255.255.0;-;kt-b;6;100/20;;"},
        {"3 ip ip_twice"}, "10.0.0.5");
    add("IP twice, a third time",
        {A, "3;B;10.0.0.6/255.255.255.0;-;kt-b;6;100/20;;",
         "4;C;10.0.0.5/255.255.255.0;-;kt-c;7;100/20;;"},
        {"4 ip ip_twice"}, "(line 2 too)");
    // Where converters answer now (the address column), apart from the IP they will hold.
    add("address twice",
        {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;;10.0.9.9",
         "3;B;10.0.0.6/255.255.255.0;-;kt-b;6;100/20;;10.0.9.9"},
        {"3 address address_twice"}, "two rows would go to one converter");
    add("address of another's IP", {A, "3;B;10.0.0.6/255.255.255.0;-;kt-b;6;100/20;;10.0.0.5"},
        {"3 address address_twice"}, "10.0.0.5");
    // A plan that renumbers: B leaves 10.0.0.5, which A takes.
    add("renumbering",
        {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;;10.0.9.9",
         "3;B;10.0.0.6/255.255.255.0;-;kt-b;6;100/20;;10.0.0.5"},
        {});

    // Station names: one subnet, letter case aside; the option lets a plan that means it go.
    add("station name twice", {A, "3;B;10.0.0.6/255.255.255.0;-;kt-a;6;100/20;;"},
        {"3 station_name station_name_twice"},
        "the station name \"kt-a\" is given twice in the subnet 10.0.0.0/24 (line 2 too)");
    add("station name twice, case aside", {A, "3;B;10.0.0.6/255.255.255.0;-;KT-A;6;100/20;;"},
        {"3 station_name station_name_twice"});
    add("station name in another subnet", {A, "3;B;10.0.1.6/255.255.255.0;-;kt-a;6;100/20;;"}, {});
    add("station name, a wider mask reaches it", {A, "3;B;10.0.1.6/255.255.0.0;-;kt-a;6;100/20;;"},
        {"3 station_name station_name_twice"}, "10.0.0.0/16");
    add("--allow-same-names", {A, "3;B;10.0.0.6/255.255.255.0;-;kt-a;6;100/20;;"}, {}, {},
        SameNames);

    // PROFIBUS addresses: only on one segment, and only where the plan names segments.
    add("PROFIBUS address twice on a segment",
        {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;S1;",
         "3;B;10.0.1.6/255.255.255.0;-;kt-b;5;100/20;S1;"},
        {"3 id profibus_address_twice"},
        "the PROFIBUS address 5 is given twice on segment \"S1\" (line 2 too)");
    add("segment, blanks and case aside",
        {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;S1;",
         "3;B;10.0.1.6/255.255.255.0;-;kt-b;5;100/20; s1 ;"},
        {"3 id profibus_address_twice"});
    add("one address on two segments",
        {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;S1;",
         "3;B;10.0.1.6/255.255.255.0;-;kt-b;5;100/20;S2;"},
        {});
    add("no segment, no segment check", {A, "3;B;10.0.1.6/255.255.255.0;-;kt-b;5;100/20;;"}, {});
    add("a segment against none", {A, "3;B;10.0.1.6/255.255.255.0;-;kt-b;5;100/20;S1;"}, {});
    // Two blanks get past row(), which leaves the segment unset only for an empty text, so the
    // check itself has to treat blanks as no segment. Otherwise both rows, with address 5, would
    // clash.
    add("an empty segment is none",
        {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;  ;",
         "3;B;10.0.1.6/255.255.255.0;-;kt-b;5;100/20;  ;"},
        {});

    // The gateway must be in the configuration's own subnet, when it is on.
    add("gateway outside its subnet", {"2;A;10.0.0.5/255.255.255.0;10.0.1.1;kt-a;5;100/20;;"},
        {"2 gateway gateway_outside_subnet"},
        "the gateway 10.0.1.1 is outside the configuration's own subnet 10.0.0.0/24 (IP "
        "10.0.0.5, mask 255.255.255.0)");
    add("gateway inside", {"2;A;10.0.0.5/255.255.0.0;10.0.200.1;kt-a;5;100/20;;"}, {});
    add("gateway off", {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;;"}, {});

    // Byte counts against the last GSD file of the configuration (the master's view).
    add("bytes as the GSD file", {"2;G;10.0.0.5/255.255.255.0;-;kt-g;5;100/20;;"}, {});
    // The master's 100 bytes out are the converter's 100 in. Against 100/20, the row's 64/20
    // differs in the first count alone, so the problem is put on bytes_in.
    add("bytes in differ", {"2;G;10.0.0.5/255.255.255.0;-;kt-g;5;64/20;;"},
        {"2 bytes_in bytes_differ_from_gsd"},
        "bytes in 64 and out 20 differ from the last GSD file written for this configuration "
        "(bytes in 100, out 20)");
    add("bytes out differ", {"2;G;10.0.0.5/255.255.255.0;-;kt-g;5;100/21;;"},
        {"2 bytes_out bytes_differ_from_gsd"});
    add("--gsd-changed", {"2;G;10.0.0.5/255.255.255.0;-;kt-g;5;64/20;;"}, {}, {}, GsdChanged);
    add("no GSD file recorded for it", {"2;A;10.0.0.5/255.255.255.0;-;kt-a;5;64/20;;"}, {});
    add("no record at all", {"2;G;10.0.0.5/255.255.255.0;-;kt-g;5;64/20;;"}, {}, {}, NoGsdRecord);

    // A plan that only reads (audit) asks only whether two rows go to one converter.
    add("read only: one converter twice",
        {"2;G;10.0.0.5/255.255.255.0;10.9.0.1;kt-a;5;64/20;S1;",
         "3;B;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;S1;"},
        {"3 ip address_twice"}, "the address 10.0.0.5 is given twice (line 2 too)", ReadOnly);

    // Every problem at once, by row, a row's in the rules' order.
    add("every problem at once",
        {"2;G;10.0.0.5/255.255.255.0;10.9.0.1;kt-a;5;64/20;S1;",
         "3;B;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;S1;",
         "4;C;10.0.0.7/255.255.255.0;10.8.0.1;kt-c;9;100/20;;"},
        {"2 gateway gateway_outside_subnet", "2 bytes_in bytes_differ_from_gsd", "3 ip ip_twice",
         "3 station_name station_name_twice", "3 id profibus_address_twice",
         "4 gateway gateway_outside_subnet"},
        "the gateway 10.9.0.1");
}

// QTEST leaves the function when the summaries differ, so front() below is reached only with the
// problems the row expects. A row with a said text must therefore expect at least one problem, or
// front() would be called on an empty list.
void TestPlanChecks::rules() {
    QFETCH(QStringList, plan);
    QFETCH(int, options);
    QFETCH(QString, said);
    const QList<PlanProblem> problems = checkPlan(rows(plan), optionsFor(options));
    QTEST(summaryOf(problems), "problems");
    if (!said.isEmpty()) {
        const QString text = planProblemText(problems.front(), english());
        QVERIFY2(text.contains(said), qPrintable(text));
    }
}

// User text in a message is a short, printable excerpt; a "%2" in it stays as typed.
void TestPlanChecks::hostileTextIsExcerpted() {
    const QString segment = "seg\x1b[2J%2" + QString(200, u'x');
    PlanRow a = row("2;A;10.0.0.5/255.255.255.0;-;;5;100/20;;");
    // Set on the row and not in its text, because row() would take the semicolon in this name for
    // a field separator. The "%1" would be swallowed by a later arg() if the message were filled
    // in one value at a time.
    a.fields.stationName = "kt\x1b]0;%1";
    a.segment = segment;
    PlanRow b = row("3;B;10.0.0.6/255.255.255.0;-;;5;100/20;;");
    b.fields.stationName = a.fields.stationName;
    b.segment = segment;
    const QList<PlanProblem> problems = checkPlan({a, b}, {});
    QCOMPARE(summaryOf(problems),
             QStringList({"3 station_name station_name_twice", "3 id profibus_address_twice"}));
    const LangStrings texts = english();
    for (const PlanProblem& p : problems) {
        const QString line = planProblemLine(p, texts);
        QVERIFY2(std::none_of(line.begin(), line.end(),
                              [](QChar c) { return isControlCharacter(c.unicode()); }),
                 qPrintable(line));
        // The segment alone has 9 + 200 = 209 characters, so a line quoting it in full, with the
        // words around it, would go beyond this limit.
        QVERIFY2(line.size() < 220, qPrintable(line));
    }
    const QString station = planProblemText(problems[0], texts);
    QVERIFY2(station.contains("\"kt?]0;%1\""), qPrintable(station));
    const QString profibus = planProblemText(problems[1], texts);
    QVERIFY2(profibus.contains("segment \"seg?[2J%2xxxxxxxxxxx...\" (line 2 too)"),
             qPrintable(profibus));
}

// Without lines (the configurations named on the command line) the first is named instead.
void TestPlanChecks::aPlanOfNamesNamesTheConfiguration() {
    PlanRow a = row("0;Kessel\x1b;10.0.0.5/255.255.255.0;-;kt-a;5;100/20;;");
    PlanRow b = row("0;Line 2;10.0.0.5/255.255.255.0;-;kt-b;6;100/20;;");
    const QList<PlanProblem> problems = checkPlan({a, b}, {});
    QCOMPARE(problems.size(), 1);
    const QString line = planProblemLine(problems.front(), english());
    QCOMPARE(line, "Line 2, column ip: the IP 10.0.0.5 is given twice (configuration \"Kessel?\" "
                   "too): two converters would answer at one address");
}

void TestPlanChecks::jsonRow() {
    const QList<PlanProblem> problems =
        checkPlan(rows({A, "3;B;10.0.0.6/255.255.255.0;-;kt-a;6;100/20;;"}), {});
    QCOMPARE(problems.size(), 1);
    const QJsonObject json = planProblemJson(problems.front(), english());
    // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical and a new
    // key has to go in at its place.
    QCOMPARE(json.keys(), QStringList({"column", "line", "name", "reason", "rule", "state"}));
    QCOMPARE(json["line"].toInt(), 3);
    QCOMPARE(json["name"].toString(), "B");
    QCOMPARE(json["column"].toString(), "station_name");
    QCOMPARE(json["rule"].toString(), "station_name_twice");
    QCOMPARE(json["state"].toString(), "refused");
    // The identifiers are English whatever the language; the reason is the user's.
    LangStrings german = english();
    // %1 is the station name, %2 the subnet and %3 the place of the earlier row, which is a text
    // of its own: 482 filled with 2 gives "Zeile 2". Both are replaced so that the whole reason
    // comes out in German.
    german.setText(622, "der Stationsname \"%1\" ist im Subnetz %2 zweimal angegeben (%3 auch)");
    german.setText(482, "Zeile %1");
    const QJsonObject translated = planProblemJson(problems.front(), german);
    QCOMPARE(translated["rule"].toString(), "station_name_twice");
    QCOMPARE(
        translated["reason"].toString(),
        "der Stationsname \"kt-a\" ist im Subnetz 10.0.0.0/24 zweimal angegeben (Zeile 2 auch)");
    static const QRegularExpression id("^[a-z]+(_[a-z]+)*$");
    QStringList ids;
    // The list is written out by hand, so a rule added to PlanRule is checked for form and
    // uniqueness only once it is added here too.
    for (PlanRule rule : {PlanRule::IpTwice, PlanRule::AddressTwice, PlanRule::StationNameTwice,
                          PlanRule::ProfibusAddressTwice, PlanRule::GatewayOutsideSubnet,
                          PlanRule::BytesDifferFromGsd}) {
        QVERIFY2(id.match(planRuleId(rule)).hasMatch(), qPrintable(planRuleId(rule)));
        QVERIFY(!ids.contains(planRuleId(rule)));
        ids << planRuleId(rule);
    }
}

// Only the problems an option may let pass bring its hint.
void TestPlanChecks::hints() {
    const LangStrings texts = english();
    const QList<PlanProblem> ipOnly =
        checkPlan(rows({A, "3;B;10.0.0.5/255.255.255.0;-;kt-b;6;100/20;;"}), {});
    QVERIFY(planProblemHints(ipOnly, texts).isEmpty());
    const QList<PlanProblem> both =
        checkPlan(rows({"2;G;10.0.0.5/255.255.255.0;-;kt-a;5;64/20;;",
                        "3;B;10.0.0.6/255.255.255.0;-;kt-a;6;100/20;;"}),
                  optionsFor(None));
    const QStringList hints = planProblemHints(both, texts);
    QCOMPARE(hints.size(), 2);
    QVERIFY(hints[0].contains("--allow-same-names"));
    QVERIFY(hints[1].contains("--gsd-changed"));
}

void TestPlanChecks::stagesParsed_data() {
    QTest::addColumn<QString>("stagesText");
    QTest::addColumn<QString>("marks"); // "1 10% 100%", or the refusal's words
    QTest::addColumn<bool>("ok");
    QTest::newRow("canary, share, all") << "1,10%,100%"
                                        << "1 10% 100%" << true;
    QTest::newRow("blanks around marks") << " 2 , 50% ,100%"
                                         << "2 50% 100%" << true;
    // A list without a share is accepted at this point. Whether 20 converters are the whole plan
    // depends on its size, which splitIntoStages() looks at later.
    QTest::newRow("numbers only") << "1,5,20"
                                  << "1 5 20" << true;
    QTest::newRow("one stage") << "100%"
                               << "100%" << true;
    QTest::newRow("empty") << ""
                           << "\"\" is neither a number of converters" << false;
    QTest::newRow("empty mark") << "1,,100%"
                                << "\"\" is neither" << false;
    QTest::newRow("zero") << "0,100%"
                          << "\"0\" is neither" << false;
    QTest::newRow("negative") << "-1,100%"
                              << "\"-1\" is neither" << false;
    QTest::newRow("share beyond all") << "1,150%"
                                      << "\"150%\" is neither" << false;
    QTest::newRow("zero share") << "0%,100%"
                                << "\"0%\" is neither" << false;
    QTest::newRow("fraction") << "1,12.5%,100%"
                              << "\"12.5%\" is neither" << false;
    QTest::newRow("hexadecimal") << "$10,100%"
                                 << "\"$10\" is neither" << false;
    QTest::newRow("a word") << "first,100%"
                            << "\"first\" is neither" << false;
    // A smaller share after a larger one adds nothing whatever the plan's size, so it can be
    // refused without knowing that size. A number after a share cannot be judged yet: "50%,3,100%"
    // in stagesSplit_data() has to parse.
    QTest::newRow("shares that shrink") << "50%,10%,100%"
                                        << "\"10%\" does not grow from the stage before it, "
                                           "\"50%\""
                                        << false;
    QTest::newRow("a number again") << "5,5,100%"
                                    << "\"5\" does not grow" << false;
    // Twenty marks of "1" and one of "100%" make 21. The repeated 1 does not grow either, but the
    // expected words are those about the number of stages, so that refusal comes first.
    QTest::newRow("too many") << QString("1,").repeated(20) + "100%"
                              << "at most 20 stages" << false;
    QTest::newRow("hostile mark") << "1,\x1b[2J%2" + QString(100, u'9') << "\"?[2J%29999" << false;
}

void TestPlanChecks::stagesParsed() {
    QFETCH(QString, stagesText);
    QFETCH(QString, marks);
    QFETCH(bool, ok);
    const Result<QList<StageMark>> parsed = parseStages(stagesText, english());
    QCOMPARE(parsed.ok(), ok);
    if (!ok) {
        QVERIFY2(parsed.error().startsWith("--stages: ") && parsed.error().contains(marks),
                 qPrintable(parsed.error()));
        return;
    }
    // Writes the marks back in the table's notation, so that one comparison covers values, percent
    // flags and order.
    QStringList shown;
    for (const StageMark& mark : parsed.value())
        shown << QString::number(mark.value) + (mark.percent ? "%" : "");
    QCOMPARE(shown.join(u' '), marks);
}

void TestPlanChecks::stagesSplit_data() {
    QTest::addColumn<QString>("stagesText");
    QTest::addColumn<int>("targets");
    QTest::addColumn<QList<int>>("counts"); // of each stage; empty when refused
    // A mark is the total reached, not the size of its stage: 10% of 200 is 20, of which 1 is
    // done, so the second stage adds 19 and the last 200 - 20 = 180.
    QTest::newRow("200: 1, 10%, 100%") << "1,10%,100%" << 200 << QList<int>{1, 19, 180};
    // 10% of 5 is 0.5, rounded up to 1. The first stage has already covered that one, so the
    // second mark adds nothing and gets no stage, and the last brings 5 - 1 = 4.
    QTest::newRow("5: a share rounded up") << "1,10%,100%" << 5 << QList<int>{1, 4};
    QTest::newRow("15: 10% is 2") << "10%,100%" << 15 << QList<int>{2, 13};
    QTest::newRow("1: one stage") << "1,10%,100%" << 1 << QList<int>{1};
    // 50 is cut to the plan's 20, which gives 20 - 1 = 19 and leaves nothing for the 100% mark.
    QTest::newRow("a number beyond the plan") << "1,50,100%" << 20 << QList<int>{1, 19};
    QTest::newRow("a last number reaching all") << "2,6" << 6 << QList<int>{2, 4};
    // A total of 6 would leave the seventh converter in no stage, so the split is refused instead
    // of ending short.
    QTest::newRow("a last number short of all") << "2,6" << 7 << QList<int>{};
    QTest::newRow("a last share short of all") << "1,50%" << 10 << QList<int>{};
    // 50% reaches 5, so the total of 3 has been passed already and gets no stage; 100% adds the
    // other 5.
    QTest::newRow("a number after a larger share") << "50%,3,100%" << 10 << QList<int>{5, 5};
    // Here the empty list means success without stages. stagesSplit() tells it from a refusal by
    // the number of targets, which is above 0 in the refused rows.
    QTest::newRow("nothing to do") << "1,100%" << 0 << QList<int>{};
}

void TestPlanChecks::stagesSplit() {
    QFETCH(QString, stagesText);
    QFETCH(int, targets);
    QFETCH(QList<int>, counts);
    const LangStrings texts = english();
    const Result<QList<StageMark>> marks = parseStages(stagesText, texts);
    QVERIFY(marks.ok());
    const Result<QList<Stage>> stages = splitIntoStages(marks.value(), targets, texts);
    if (counts.isEmpty() && targets > 0) {
        QVERIFY(!stages.ok());
        QVERIFY2(stages.error().contains(
                     QStringLiteral("the last stage must be 100% (or a number of at least the "
                                    "plan's %1 converters)")
                         .arg(targets)),
                 qPrintable(stages.error()));
        return;
    }
    QVERIFY(stages.ok());
    QList<int> got;
    // The sum of the counts so far, which is where the next stage has to begin: for 1, 19 and 180
    // it runs 0, 1, 20, 200. Ending at the number of targets proves that no converter was left
    // over.
    int next = 0;
    for (const Stage& stage : stages.value()) {
        QCOMPARE(stage.first, next); // in the plan's order, none twice, none left out
        next += stage.count;
        got << stage.count;
    }
    QCOMPARE(got, counts);
    QCOMPARE(next, targets);
}

void TestPlanChecks::nextStage_data() {
    QTest::addColumn<int>("stage"); // from 0
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("maxFailures");
    QTest::addColumn<QString>("stop"); // empty: the next stage starts
    // 1, 19, 180 converters: 200 at 1,10%,100%
    QTest::newRow("no failure") << 0 << 0 << 0 << "";
    QTest::newRow("a failure stops") << 0 << 1 << 0
                                     << "Stage 1 of 3 stopped the rollout: 1 of its 1 converters "
                                        "failed, where at most 0 may. The 2 later stages were "
                                        "not started: nothing was sent to their 199 converters.";
    // The limit itself is still allowed: 2 failures with a maximum of 2 go on, and the 3 of the
    // next row stop.
    QTest::newRow("within --max-failures") << 1 << 2 << 2 << "";
    QTest::newRow("beyond --max-failures") << 1 << 3 << 2
                                           << "Stage 2 of 3 stopped the rollout: 3 of its 19 "
                                              "converters failed, where at most 2 may. The 1 "
                                              "later stages were not started: nothing was sent "
                                              "to their 180 converters.";
    // Five failures are more than the 0 allowed, but no later stage is left to hold back, so no
    // stop is reported.
    QTest::newRow("the last stage starts none") << 2 << 5 << 0 << "";
}

void TestPlanChecks::nextStage() {
    QFETCH(int, stage);
    QFETCH(int, failures);
    QFETCH(int, maxFailures);
    QFETCH(QString, stop);
    const QList<Stage> stages{{0, 1}, {1, 19}, {20, 180}};
    const std::optional<StageStop> stopped = stopAfterStage(stages, stage, failures, maxFailures);
    QCOMPARE(stopped.has_value(), !stop.isEmpty());
    if (stopped)
        QCOMPARE(stageStopText(*stopped, english()), stop);
    // The index 1 counts from 0 and the text from 1, hence "Stage 2".
    QCOMPARE(stageStartText(1, stages, english()), "Stage 2 of 3: 19 converters");
}

void TestPlanChecks::maxFailures_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("value"); // -1: refused
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("three") << "3" << 3;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("a word") << "some" << -1;
    QTest::newRow("beyond") << "100001" << -1;
}

void TestPlanChecks::maxFailures() {
    QFETCH(QString, given);
    QFETCH(int, value);
    const Result<int> parsed = parseMaxFailures(given, english());
    // A negative number is never accepted, so -1 in the table can stand for a refusal.
    QCOMPARE(parsed.ok(), value >= 0);
    if (parsed.ok())
        QCOMPARE(parsed.value(), value);
    else
        QCOMPARE(parsed.error(), "--max-failures takes a number from 0 to 100000");
}

// Expands to a main() with a QCoreApplication, so the tests run without a display. The .moc file
// is included after it because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPlanChecks)
#include "tst_plan_checks.moc"
