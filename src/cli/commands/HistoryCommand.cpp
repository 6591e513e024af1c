// history, restore: the plant's record of every change, and putting a converter back as it was.

#include "cli/CliContext.h"
#include "cli/PlantStates.h"
#include "common/Ipv4Text.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/Journal.h"
#include "fleet/JournalReader.h"
#include "fleet/RestoreWork.h"
#include "fleet/RolloutLock.h"
#include "localisation/TextIds.h"

#include <QDir>
#include <QJsonArray>
#include <QLockFile>
#include <QTimeZone>

#include <utility>

namespace velmarix::cli {

namespace {

// Answers from the plant's journal and uses it to undo a change. The table at the end ties each
// command to its handler. runHistory either hands over to runVerify or builds a filter and prints
// the changes it is given through changeJson or changeLine. runRestore makes its plan from the
// journal, then attaches the journal for recording, takes the rollout lock and only then sends;
// that order has to stay. Results go to context.out, progress and problems to context.err.
const QCommandLineOption since(QStringLiteral("since"),
                               QStringLiteral("only what changed from TIME on (UTC, as "
                                              "2027-01-03 or 2027-01-03T22:45:00Z)"),
                               QStringLiteral("TIME"));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("one JSON object a change instead of text"));
const QCommandLineOption verify(QStringLiteral("verify"),
                                QStringLiteral("check the chain and every kept image and "
                                               "firmware; exit 1 naming the first entry that "
                                               "does not hold"));
const QCommandLineOption entry(QStringLiteral("entry"),
                               QStringLiteral("put back what the converter held before history "
                                              "entry ID (by default its last change)"),
                               QStringLiteral("ID"));

QString str(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// A SHA-256 in hex has 64 digits, of which a line shows the first 12. A missing key or a JSON null
// is no string and shows as "-".
QString shortHash(const QJsonValue& value) {
    return value.isString() ? value.toString().left(12) : QStringLiteral("-");
}

// A change as history --json prints it: the first entry without its chain fields, its outcome
// as `state`, and its end.
QJsonObject changeJson(const fleet::ChangeRecord& record) {
    QJsonObject row = record.started;
    row.remove(QStringLiteral("previous"));
    row.remove(QStringLiteral("torn"));
    // take() removes id and returns its value, so the number appears once, under the new key.
    row.insert(QStringLiteral("entry"), row.take(QStringLiteral("id")));
    // Has to be read before kind is replaced just below. It also decides whether a missing end is
    // shown as null.
    const bool change = str(row, "kind") == QLatin1String("change_started");
    if (change)
        row.insert(QStringLiteral("kind"), QStringLiteral("converter_change"));
    row.insert(QStringLiteral("state"), record.outcome());
    if (record.ended) {
        const QJsonObject& end = *record.ended;
        if (end.contains(QLatin1String("reason")))
            row.insert(QStringLiteral("reason"), end.value(QLatin1String("reason")));
        // A hash the end lacks gives an undefined value, and QJsonObject leaves such a key out
        // instead of storing null. Readers of the JSON have to accept fewer than five keys here.
        row.insert(
            QStringLiteral("ended"),
            QJsonObject{
                {QStringLiteral("entry"), end.value(QLatin1String("id"))},
                {QStringLiteral("time"), end.value(QLatin1String("time"))},
                {QStringLiteral("image_sha256"), end.value(QLatin1String("image_sha256"))},
                {QStringLiteral("firmware_sha256"), end.value(QLatin1String("firmware_sha256"))},
                {QStringLiteral("read_back_sha256"),
                 end.value(QLatin1String("read_back_sha256"))}});
    } else if (change) {
        // An explicit null marks a converter change whose end was not recorded. The other kinds
        // get no ended key in that case.
        row.insert(QStringLiteral("ended"), QJsonValue(QJsonValue::Null));
    }
    return row;
}

// Converter changes return early with their optional parts appended, GSD files have a form of
// their own, and whatever kind is left is printed as a configuration write. A new kind of entry
// needs its own branch before that last one.
QString changeLine(const fleet::ChangeRecord& record) {
    const QJsonObject& e = record.started;
    // One arg() call with four strings fills all places in a single pass, so a user name
    // containing "%2" is printed as it stands. Chained calls would substitute into it.
    const QString who =
        QStringLiteral("%1@%2 (%3 %4)")
            .arg(str(e, "user"), str(e, "host"), str(e, "program"), str(e, "version"));
    // JSON numbers come back as doubles. Without the cast, arg() would print id 1234567 with six
    // significant digits, as 1.23457e+06.
    const QString head = QStringLiteral("#%1  %2  ")
                             .arg(qint64(e.value(QLatin1String("id")).toDouble()))
                             .arg(str(e, "time"));
    const QString kind = str(e, "kind");
    if (kind == QLatin1String("change_started")) {
        const QJsonObject before = e.value(QLatin1String("before")).toObject();
        const QJsonObject sends = e.value(QLatin1String("sends")).toObject();
        // The before part is a hash only when the state is "read"; otherwise the state word stands
        // in its place.
        QString line =
            head + QStringLiteral("%1  %2  %3  %4  before %5, sent %6")
                       .arg(str(e, "address"), str(e, "configuration"), record.outcome(), who,
                            str(before, "state") == QLatin1String("read")
                                ? shortHash(before.value(QLatin1String("image_sha256")))
                                : str(before, "state"),
                            shortHash(sends.value(QLatin1String("image_sha256"))));
        if (sends.value(QLatin1String("firmware_sha256")).isString())
            line += QStringLiteral(", firmware %1")
                        .arg(shortHash(sends.value(QLatin1String("firmware_sha256"))));
        // Tested with contains() because a missing key would read as 0 and print as "restores #0".
        if (e.contains(QLatin1String("restores")))
            line += QStringLiteral(", restores #%1")
                        .arg(qint64(e.value(QLatin1String("restores")).toDouble()));
        if (!str(e, "rollout").isEmpty()) // what rollout --undo takes
            line += QStringLiteral(", rollout ") + str(e, "rollout");
        if (record.ended && !str(*record.ended, "reason").isEmpty())
            line += QStringLiteral(": ") + str(*record.ended, "reason");
        return line;
    }
    // A write recorded and then failed says so, with why.
    const QString failed =
        record.ended ? QStringLiteral("  failed: ") + str(*record.ended, "reason") : QString();
    if (kind == QLatin1String("gsd_written"))
        return head +
               QStringLiteral("%1  GSD %2 written (%3 bytes, %4), in %5 out %6  %7")
                   .arg(str(e, "configuration"), str(e, "path"))
                   .arg(qint64(e.value(QLatin1String("file_bytes")).toDouble()))
                   .arg(shortHash(e.value(QLatin1String("sha256"))))
                   .arg(e.value(QLatin1String("bytes_in")).toInt())
                   .arg(e.value(QLatin1String("bytes_out")).toInt())
                   .arg(who) +
               failed;
    // An entry without how falls back to its kind, and a missing changes array counts as 0
    // settings.
    return head +
           QStringLiteral("%1  configuration %2 (%3 settings)  %4")
               .arg(str(e, "configuration"), str(e, "how").isEmpty() ? kind : str(e, "how"))
               .arg(e.value(QLatin1String("changes")).toArray().size())
               .arg(who) +
           failed;
}

// Torn lines are listed first, so they are reported even when the check then fails. They do not
// change the exit code by themselves: once the history could be read, holds alone decides it.
ExitCode runVerify(CliContext& context, const QString& historyDir) {
    const Result<fleet::HistoryCheck> check = fleet::verifyHistory(historyDir);
    if (!check.ok())
        return context.refuse(check.status());
    for (const qint64 line : check->tornLines)
        context.err << QStringLiteral("Line %1 of %2 is torn (a write cut short); it is kept.")
                           .arg(line)
                           .arg(QDir::toNativeSeparators(fleet::journalPath(historyDir)))
                    << Qt::endl;
    if (!check->holds) {
        // entry may be empty, and reading it then would be undefined, so such a failure is named
        // by its line number alone.
        context.err
            << (check->entry
                    ? QStringLiteral("Entry %1 (line %2) does not hold: %3")
                          .arg(*check->entry)
                          .arg(check->line)
                          .arg(check->why)
                    : QStringLiteral("Line %1 does not hold: %2").arg(check->line).arg(check->why))
            << Qt::endl;
        return ExitCode::Refused;
    }
    // With no entries there is no last hash to show, so the line is just "0 entries hold" and the
    // command succeeds.
    context.out << QStringLiteral("%1 entries hold").arg(check->entries)
                << (check->entries ? QStringLiteral("; the last one's SHA-256 is %1")
                                         .arg(QString::fromLatin1(check->lastSha256))
                                   : QString())
                << Qt::endl;
    return ExitCode::Success;
}

ExitCode runHistory(CliContext& context, const QCommandLineParser& parser) {
    const QString historyDir = fleet::historyFolder(context.state.Dir_Data);
    if (parser.isSet(verify)) {
        if (!parser.positionalArguments().isEmpty() || parser.isSet(since))
            return context.usage(QStringLiteral("--verify checks the whole history; it takes "
                                                "no NAME, ADDRESS or --since"));
        return runVerify(context, historyDir);
    }
    fleet::HistoryFilter filter;
    if (!parser.positionalArguments().isEmpty()) {
        const QString named = parser.positionalArguments().front();
        // The address is tried first, so a configuration whose name reads as an IPv4 address
        // cannot be picked by name here. The filter gets the spelling dottedText makes, not the
        // one typed.
        if (const std::optional<std::uint32_t> address = dottedDecimalAddress(named))
            filter.address = dottedText(*address);
        else
            filter.configuration = named;
    }
    if (parser.isSet(since)) {
        QDateTime from = QDateTime::fromString(parser.value(since), Qt::ISODateWithMs);
        if (!from.isValid())
            from = QDateTime(QDate::fromString(parser.value(since), Qt::ISODate), QTime(0, 0),
                             QTimeZone::utc());
        if (!from.isValid())
            return context.usage(QStringLiteral("--since takes a UTC date or time, as "
                                                "2027-01-03 or 2027-01-03T22:45:00Z, not \"%1\"")
                                     .arg(parser.value(since)));
        // A time typed without a zone parses as local time. setTimeZone() keeps the clock reading
        // and changes only the zone, so 22:45 becomes 22:45 UTC; toUTC() would shift it by the
        // local offset.
        if (from.timeSpec() == Qt::LocalTime)
            from.setTimeZone(QTimeZone::utc()); // what the history holds is UTC
        filter.since = from;
    }
    const bool asJson = parser.isSet(json);
    // Changes are printed from inside the callback, so those handed over before a read error are
    // already printed when the error is reported.
    const Status read = fleet::forEachChange(historyDir, filter, [&](const fleet::ChangeRecord& r) {
        if (asJson)
            printJsonLine(context.out, changeJson(r));
        else
            context.out << changeLine(r) << '\n';
    });
    // The text lines end in '\n' without a flush, so this puts them out before a refusal message
    // can follow.
    context.out.flush();
    if (!read.ok())
        return context.refuse(read);
    return ExitCode::Success;
}

// The address, the entry id, the plan, the journal and the lock are settled in turn, and a failure
// in one of them returns at once, before putBack is called.
ExitCode runRestore(CliContext& context, const QCommandLineParser& parser) {
    const QString typed = parser.positionalArguments().front();
    const std::optional<std::uint32_t> address = dottedDecimalAddress(typed);
    if (!address)
        return context.usage(QStringLiteral("\"%1\" is not an IPv4 address").arg(typed));
    const QString dotted = dottedText(*address);
    // Stays empty without --entry, which stands for the converter's last change.
    std::optional<qint64> entryId;
    if (parser.isSet(entry)) {
        bool ok = false;
        entryId = parser.value(entry).toLongLong(&ok);
        // "12x" leaves ok false, while 0 and -3 fail the range test. All three are usage errors,
        // found before the history is read.
        if (!ok || *entryId <= 0)
            return context.usage(
                QStringLiteral("--entry takes an entry's id, a whole number above 0"));
    }
    const QString historyDir = fleet::historyFolder(context.state.Dir_Data);
    const LangStrings& texts = context.state.Lang_Strings;
    const Result<fleet::RestorePlan> plan =
        fleet::planRestore(historyDir, *address, entryId, texts);
    if (!plan.ok())
        return context.refuse(messageOf(plan.status(), texts));
    // A plan can be made and still not be fit to carry out; its own refusal text then says why, so
    // ok() alone is not enough to go on.
    if (!plan->canPutBack())
        return context.refuse(plan->refusal);

    fleet::RolloutSettings settings;
    // Kept as a pointer, so the strings have to outlive settings. They belong to context.state,
    // which outlives this call.
    settings.texts = &texts;
    // A restore that cannot be recorded is not started, which is why the journal is attached
    // before anything is sent.
    if (const Status attached =
            fleet::attachJournal(settings, context.state.Dir_Data, QStringLiteral("velmarix-cli"));
        !attached.ok())
        return context.refuse(
            texts.text(text::HistoryCannotRecord).arg(messageOf(attached, texts)));
    // This variable holds the lock. QLockFile unlocks when it is destroyed, so the result has to
    // stay alive until putBack has returned.
    const Result<std::unique_ptr<QLockFile>> oneAtATime =
        fleet::takeRolloutLock(context.state.Dir_Data, texts);
    if (!oneAtATime.ok())
        return context.refuse(oneAtATime.error());
    QString lastLine;
    const fleet::ConverterOutcome outcome =
        fleet::putBack(plan.value(), settings, {}, [&](const QString& line, int) {
            // exchange() stores the new line and returns the one before, so A, A, empty, A prints
            // A once. The empty test comes first, so an empty line does not reset lastLine.
            if (!line.isEmpty() && line != std::exchange(lastLine, line))
                context.err << line << Qt::endl;
        });
    const QString what = dotted + QStringLiteral(": ") + plan->what();
    if (outcome.state != PlantState::Updated) {
        context.err << what << ": " << stateText(outcome.state, outcome.reason) << Qt::endl;
        return ExitCode::Refused;
    }
    context.out << what << ": restored, read back and compared" << Qt::endl;
    return ExitCode::Success;
}

} // namespace

// The options listed here are the same objects the handlers query. QCommandLineParser warns and
// answers false for an option it was not given, so one added to a handler has to be added to its
// entry too.
std::vector<Command> historyCommands() {
    return {
        {QStringLiteral("history"),
         QStringLiteral("[NAME | ADDRESS] [--since TIME] [--json] | --verify"),
         QStringLiteral("what changed, when, by whom, with what outcome"),
         QStringLiteral(
             "Lists the plant's history (HISTORY/journal.jsonl beside PROJECTS): every change "
             "to a\nconverter, with what it held before, what was sent and how it ended "
             "(unknown when\nthe program died before it could say), and every configuration "
             "and GSD file written.\nNAME takes one configuration's, ADDRESS one converter's. "
             "--verify checks that no\nentry was changed, removed or reordered and that every "
             "kept image and firmware is\nas it was; exit 1 naming the first entry that does "
             "not hold."),
         {{QStringLiteral("NAME|ADDRESS"), QStringLiteral("a configuration or a converter"),
           QStringLiteral("[NAME | ADDRESS]")}},
         0,
         1,
         {since, json, verify},
         runHistory},
        {QStringLiteral("restore"),
         QStringLiteral("ADDRESS [--entry ID]"),
         QStringLiteral("put back the image a converter held before a change"),
         QStringLiteral(
             "Sends the converter at ADDRESS the image it held before its last change in the "
             "history\n(or before entry ID), and the firmware it held then when that change "
             "sent firmware\nand the history kept the one before, reads them back and "
             "compares; the restore is\nrecorded too. A converter whose image before is "
             "unknown, or whose kept image was\naltered, is named and left as it is."),
         {{QStringLiteral("ADDRESS"), QStringLiteral("the converter's IPv4 address")}},
         1,
         1,
         {entry},
         runRestore},
    };
}

} // namespace velmarix::cli
