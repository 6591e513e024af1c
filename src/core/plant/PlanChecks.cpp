/*
 * Finds the rows of a plan that clash with each other or contradict themselves, and words what it
 * found. checkPlan passes the rows in order to one Checker, which remembers the first row to use
 * each value and reports later rows against it; the gateway and byte counts are judged row by row.
 * A PlanProblem carries the rule and its arguments, not a sentence, so the text, line, JSON and
 * hint functions can word it in the language of the LangStrings they are given.
 */
#include "plant/PlanChecks.h"

#include "common/Ipv4Text.h"
#include "common/ParseInt.h"
#include "common/TerminalText.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "plant/PlantState.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>

namespace velmarix {

namespace {

struct RuleInfo {
    PlanRule rule;
    const char* id;
    text::Id text;
};

// infoOf uses the rule's value as an index, so the entries must stand in the order of PlanRule's
// values, and a new rule needs its entry at the matching place.
constexpr std::array<RuleInfo, 6> kRules = {{
    {PlanRule::IpTwice, "ip_twice", text::PlanIpTwice},
    {PlanRule::AddressTwice, "address_twice", text::PlanAddressTwice},
    {PlanRule::StationNameTwice, "station_name_twice", text::PlanStationNameTwice},
    {PlanRule::ProfibusAddressTwice, "profibus_address_twice", text::PlanProfibusAddressTwice},
    {PlanRule::GatewayOutsideSubnet, "gateway_outside_subnet", text::PlanGatewayOutsideSubnet},
    {PlanRule::BytesDifferFromGsd, "bytes_differ_from_gsd", text::PlanBytesDifferFromGsd},
}};

const RuleInfo& infoOf(PlanRule rule) {
    return kRules[static_cast<std::size_t>(rule)];
}

// A number the dialog's checks would take; nothing for one they refuse.
std::optional<int> numberOf(const QString& text) {
    constexpr int NotANumber = -1;
    // The fallback is negative, so text that is no number and a negative number both end as
    // nothing.
    const int value = Parse_Int_Def(text, NotANumber);
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

// "10.0.0.0/24" for a mask of leading ones, else "10.0.0.0/255.0.255.0".
QString subnetText(std::uint32_t address, std::uint32_t mask) {
    const int ones = std::countl_one(mask);
    const bool contiguous = ones == 32 || (mask << ones) == 0;
    return dottedText(address & mask) + u'/' +
           (contiguous ? QString::number(ones) : dottedText(mask));
}

// Two configurations share a subnet when either one's address lies in the other's: each can
// then reach the other without a router, and a manager there sees both.
bool oneSubnet(std::uint32_t a, std::uint32_t maskA, std::uint32_t b, std::uint32_t maskB) {
    return (a & maskA) == (b & maskA) || (a & maskB) == (b & maskB);
}

// The row that gave a value first.
struct First {
    int line;
    QString name;
};

// Holds the state of one pass over the plan. Rows must come in plan order, since the first one
// seen becomes the one that later problems point to. The options are kept by reference and must
// outlive the checker.
class Checker {
public:
    explicit Checker(const PlanCheckOptions& options) : options_(options) {}

    void check(const PlanRow& row) {
        const std::optional<std::uint32_t> ip = octetsAddress(row.fields.ip);
        const std::optional<std::uint32_t> mask = octetsAddress(row.fields.mask);
        checkAddresses(row, ip);
        // A read-only run gives the converters no values, so beyond the address each row goes to
        // there is nothing to compare.
        if (options_.readOnly)
            return;
        if (!options_.allowSameNames && row.stationNameCompared && ip && mask)
            checkStationName(row, *ip, *mask);
        checkProfibusAddress(row);
        if (ip && mask)
            checkGateway(row, *ip, *mask);
        // lastGsd is tested here because checkBytes calls it without asking again.
        if (!options_.gsdChanged && options_.lastGsd)
            checkBytes(row);
    }

    QList<PlanProblem> problems;

private:
    void add(const PlanRow& row, const char* column, PlanRule rule, QStringList arguments,
             const std::optional<First>& first = std::nullopt) {
        PlanProblem problem;
        problem.line = row.line;
        problem.name = row.name;
        problem.column = QString::fromLatin1(column);
        problem.rule = rule;
        problem.arguments = std::move(arguments);
        // The first row is filled in only for rules that compare two rows; planProblemText relies
        // on firstLine being empty for the others.
        if (first) {
            problem.firstLine = first->line;
            problem.firstName = first->name;
        }
        problems.append(problem);
    }

    // An IP two converters would get, and an address two rows would go to. Without an
    // `address` column both are the configured IP, and it is said once.
    void checkAddresses(const PlanRow& row, const std::optional<std::uint32_t>& ip) {
        // A row whose IP is not compared has no configured address here, so it takes part only if
        // it says where it answers.
        const std::optional<std::uint32_t> configured = row.ipCompared ? ip : std::nullopt;
        std::optional<First> ipFirst;
        if (configured && !options_.readOnly) {
            if (const auto at = ips_.constFind(*configured); at != ips_.constEnd()) {
                ipFirst = *at;
                add(row, "ip", PlanRule::IpTwice, {dottedText(*configured)}, ipFirst);
            } else {
                ips_.insert(*configured, {row.line, row.name});
            }
        }
        const std::optional<std::uint32_t> where = row.answersAt ? row.answersAt : configured;
        if (!where)
            return;
        if (const auto at = answering_.constFind(*where); at != answering_.constEnd()) {
            const bool saidAlready =
                ipFirst && !row.answersAt && ipFirst->line == at->line && ipFirst->name == at->name;
            if (!saidAlready)
                add(row, row.answersAt ? "address" : "ip", PlanRule::AddressTwice,
                    {dottedText(*where)}, *at);
            // A repeated address is not stored, so a third row is also reported against the first.
            return;
        }
        answering_.insert(*where, {row.line, row.name});
    }

    void checkStationName(const PlanRow& row, std::uint32_t ip, std::uint32_t mask) {
        // Told apart by people and managers alike: letter case aside.
        const QString key = row.fields.stationName.toCaseFolded();
        // The same name is allowed in separate subnets, so one name can have several holders, and
        // a new row is compared with each until one shares its subnet.
        QList<Named>& same = names_[key];
        for (const Named& other : std::as_const(same)) {
            if (oneSubnet(ip, mask, other.ip, other.mask)) {
                add(row, "station_name", PlanRule::StationNameTwice,
                    {shortExcerpt(row.fields.stationName, 20), subnetText(ip, mask)}, other.first);
                return;
            }
        }
        same.append({ip, mask, {row.line, row.name}});
    }

    void checkProfibusAddress(const PlanRow& row) {
        const std::optional<QString> segment =
            row.segment ? segmentKey(*row.segment) : std::nullopt;
        const std::optional<int> id = numberOf(row.fields.slaveId);
        if (!segment || !id)
            return;
        // The number holds no line feed, so the last one in the key always parts segment from
        // address and two different pairs cannot give the same key.
        const QString key = *segment + u'\n' + QString::number(*id);
        if (const auto at = stations_.constFind(key); at != stations_.constEnd())
            return add(row, "id", PlanRule::ProfibusAddressTwice,
                       {QString::number(*id), shortExcerpt(row.segment->trimmed(), 20)}, *at);
        stations_.insert(key, {row.line, row.name});
    }

    void checkGateway(const PlanRow& row, std::uint32_t ip, std::uint32_t mask) {
        if (!row.fields.gatewayEnabled)
            return;
        const std::optional<std::uint32_t> gateway = octetsAddress(row.fields.gateway);
        if (!gateway || (*gateway & mask) == (ip & mask))
            return;
        add(row, "gateway", PlanRule::GatewayOutsideSubnet,
            {dottedText(*gateway), subnetText(ip, mask), dottedText(ip), dottedText(mask)});
    }

    void checkBytes(const PlanRow& row) {
        const std::optional<GsdLengths> last = options_.lastGsd(row.name);
        const std::optional<int> in = numberOf(row.fields.bytesIn);
        const std::optional<int> out = numberOf(row.fields.bytesOut);
        if (!last || !in || !out)
            return;
        // The GSD file is the master's view: its output is what the converter takes in.
        const bool inDiffers = *in != last->outputLength;
        if (!inDiffers && *out == last->inputLength)
            return;
        // A row gets one problem even if both counts differ; the column then names bytes_in, while
        // the arguments carry both counts of the plan and both of the GSD file.
        add(row, inDiffers ? "bytes_in" : "bytes_out", PlanRule::BytesDifferFromGsd,
            {QString::number(*in), QString::number(*out), QString::number(last->outputLength),
             QString::number(last->inputLength)});
    }

    struct Named {
        std::uint32_t ip;
        std::uint32_t mask;
        First first;
    };

    const PlanCheckOptions& options_;
    QHash<std::uint32_t, First> ips_;
    QHash<std::uint32_t, First> answering_;
    QHash<QString, QList<Named>> names_;
    QHash<QString, First> stations_;
};

// The text with %1 … %9 each replaced once, at the same time: a value that itself holds "%2"
// stays as it is.
QString filled(const QString& text, const QStringList& arguments) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const qsizetype n = text[i + 1].unicode() - u'1';
            // A placeholder without an argument stays in the text as written: "%3" with two
            // arguments remains "%3". Only one digit is read, so "%12" is the first argument
            // followed by "2".
            if (n < arguments.size()) {
                out += arguments[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString whereGiven(int line, const QString& name, const LangStrings& texts) {
    return line > 0 ? texts.text(text::PlanLine).arg(line)
                    : filled(texts.text(text::PlanConfigurationNamed), {shortExcerpt(name)});
}

} // namespace

QString planRuleId(PlanRule rule) {
    return QString::fromLatin1(infoOf(rule).id);
}

std::optional<QString> segmentKey(const QString& cell) {
    const QString trimmed = cell.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // " Line A " and "line a" give the same key. A blank cell gives none, so such rows are not
    // compared for Profibus addresses.
    return trimmed.toCaseFolded();
}

QList<PlanProblem> checkPlan(const QList<PlanRow>& rows, const PlanCheckOptions& options) {
    Checker checker(options);
    for (const PlanRow& row : rows)
        checker.check(row);
    return checker.problems;
}

QString planProblemText(const PlanProblem& problem, const LangStrings& texts) {
    QStringList arguments = problem.arguments;
    // The first row goes last, so its placeholder follows the rule's own arguments: %2 for a
    // doubled IP, which has one, and %3 for a doubled station name, which has two. The translated
    // texts must number their places accordingly.
    if (problem.firstLine)
        arguments << whereGiven(*problem.firstLine, problem.firstName, texts);
    return filled(texts.text(infoOf(problem.rule).text), arguments);
}

QString planProblemLine(const PlanProblem& problem, const LangStrings& texts) {
    // As batch names a refused row: "line 3, column ip: …".
    QString head =
        problem.line > 0 ? QStringLiteral("line %1").arg(problem.line) : shortExcerpt(problem.name);
    if (!problem.column.isEmpty())
        head += QStringLiteral(", column ") + problem.column;
    return head + QStringLiteral(": ") + planProblemText(problem, texts);
}

QJsonObject planProblemJson(const PlanProblem& problem, const LangStrings& texts) {
    QJsonObject row{{QStringLiteral("column"), problem.column},
                    {QStringLiteral("name"), problem.name},
                    {QStringLiteral("reason"), planProblemText(problem, texts)},
                    {QStringLiteral("rule"), planRuleId(problem.rule)},
                    {QStringLiteral("state"), stateId(PlantState::Refused)}};
    // A row without a line number leaves the key out instead of giving 0.
    if (problem.line > 0)
        row.insert(QStringLiteral("line"), problem.line);
    return row;
}

bool mayBeLetPass(PlanRule rule) {
    // These are the two rules that an option can switch off in Checker::check: allowSameNames for
    // the first, gsdChanged for the second.
    return rule == PlanRule::StationNameTwice || rule == PlanRule::BytesDifferFromGsd;
}

QStringList planProblemHints(const QList<PlanProblem>& problems, const LangStrings& texts) {
    // Each hint appears at most once, however many rows broke its rule, and the order is fixed.
    // The rules asked for here are those mayBeLetPass accepts, so the two must change together.
    const auto any = [&problems](PlanRule rule) {
        return std::any_of(problems.begin(), problems.end(),
                           [rule](const PlanProblem& p) { return p.rule == rule; });
    };
    QStringList hints;
    if (any(PlanRule::StationNameTwice))
        hints << texts.text(text::PlanHintSameNames);
    if (any(PlanRule::BytesDifferFromGsd))
        hints << texts.text(text::PlanHintGsdChanged);
    return hints;
}

} // namespace velmarix
