// batch: many converters from one CSV file.

#include "batch/Batch.h"
#include "cli/CliContext.h"
#include "cli/PlantArguments.h"
#include "cli/PlantStates.h"
#include "common/AtomicFile.h"
#include "common/FileFailure.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "fleet/PlantSummary.h"
#include "fleet/RecordedWrites.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "pargen/EnteredFields.h"
#include "pargen/ParGenFile.h"
#include "plant/PlanChecks.h"
#include "projects/ProjectFolders.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <utility>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmarix::cli {

namespace {

const QCommandLineOption gsdDir(QStringLiteral("gsd-dir"),
                                QStringLiteral("also write <name>.gsd for each row into DIR"),
                                QStringLiteral("DIR"));
const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                QStringLiteral("check every row, write nothing"));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("print one JSON object per row"));

// Takes back the folders makeFolders made, while they are still empty.
void removeEmptyFolders(QStringList& made) {
    // Folders were noted from the outside in, so taking from the end removes the deepest first;
    // the other way round a parent would still hold its child. rmdir leaves a folder that has
    // something in it, and the list ends up empty whether or not each removal worked.
    while (!made.isEmpty())
        QDir().rmdir(made.takeLast());
}

// Makes `path` and the folders above it that are missing, noting each one made (the
// deepest last).
Status makeFolders(const QString& path, QStringList& made) {
    QStringList missing;
    // Climbs until something exists and puts each missing folder in front, so parents come before
    // children: with /a present, /a/b/c gives /a/b, then /a/b/c. A link whose target is gone does
    // not "exist", hence the separate isSymLink test that ends the climb there. cleanPath removes
    // a trailing slash, so that path() goes up one real folder per step.
    for (QString folder = QDir::cleanPath(QDir(path).absolutePath());
         !QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink();
         folder = QFileInfo(folder).path())
        missing.prepend(folder);
    for (const QString& folder : missing) {
#ifndef _WIN32
        // Called directly so that errno belongs to this very call; the process's umask still
        // narrows the 0777.
        const bool madeIt = ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0;
#else
        // Cleared first because QDir::mkdir need not set errno; a value left from an earlier call
        // would otherwise be reported as the cause. If it stays 0, the general wording below is
        // used.
        errno = 0;
        const bool madeIt = QDir().mkdir(folder);
#endif
        if (!madeIt) {
            // Saved before the clean-up, whose own system calls may overwrite errno.
            const int error = errno;
            removeEmptyFolders(made);
            return fileFailure("create", QDir::toNativeSeparators(folder),
                               error ? systemErrorText(error)
                                     : QStringLiteral("the folder cannot be made"));
        }
        // Noted only after it was really made, so the clean-up cannot remove a folder that was
        // there before.
        made << folder;
    }
    return Status::success();
}

// Carries "line" and "state" like the rows of rowObject, so a script can read both kinds from one
// stream and tell them apart by the state. "column" is present even when no column is to blame,
// and is then empty.
QJsonObject refusalObject(const BatchRefusal& refusal, const LangStrings& texts) {
    return {{QStringLiteral("line"), refusal.line},
            {QStringLiteral("column"), refusal.column},
            {QStringLiteral("reason"), messageOf(refusal.reason, texts)},
            {QStringLiteral("state"), stateId(PlantState::Refused)}};
}

// What a dry run would do to a row's configuration: make it, replace its ParGen.xml, or leave
// that as it is (the file holds the very bytes the row would write).
PlantState wouldDo(const BatchEntry& entry, const QString& dirProjects) {
    if (!entry.exists)
        return PlantState::WouldCreate;
    QByteArray stored;
    const QString parGen = parGenPath(joinPath(dirProjects, entry.name));
    // A file that cannot be read, or is larger than the limit, counts as differing and ends as
    // WouldReplace. The comparison is by bytes: the same values in another layout are still a
    // replacement.
    if (readRegularFile(parGen, MaxParGenFileBytes, stored).ok() &&
        stored == serializeParGen(entry.fields))
        return PlantState::Unchanged;
    return PlantState::WouldReplace;
}

// The part common to a dry run and a real run; after a real run the paths of the written files are
// added to it.
QJsonObject rowObject(const BatchEntry& entry, PlantState state) {
    return {{QStringLiteral("line"), entry.line},
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("state"), stateId(state)}};
}

// Runs in stages: read the file, plan and check it, then stop on problems, report a dry run, or
// write. Each stage adds to counts and rows, and printRows puts them out at the end of its path.
// Success is returned only when no row was refused, even if all the others were written.
ExitCode runBatch(CliContext& context, const QCommandLineParser& parser) {
    const LangStrings& texts = context.state.Lang_Strings;
    // front() relies on the command's declaration below, which asks for exactly one positional
    // argument.
    const Result<QList<CsvRecord>> records =
        readCsvFile(parser.positionalArguments().front(), MaxCsvFileBytes);
    if (!records.ok())
        return context.refuse(records.status());
    // Empty means that no GSD files are wanted; the planning, the folder making and the writing
    // all depend on it.
    std::optional<QString> gsdFolder;
    if (parser.isSet(gsdDir)) {
        gsdFolder = parser.value(gsdDir);
        // isSymLink is asked too because exists() follows links: a link to nothing would otherwise
        // pass as a missing folder.
        const QFileInfo folder(*gsdFolder);
        // A missing folder is made once the rows are checked; anything else there is refused.
        if ((folder.exists() || folder.isSymLink()) && !folder.isDir())
            return context.usage(QStringLiteral("--gsd-dir: %1 is not a folder").arg(*gsdFolder));
    }

    // Every row is checked before anything is written; the rows refused are named, the others
    // written (all or none), unless the file as a whole is refused.
    PlanCheckOptions checks = planCheckOptionsFrom(parser, context.state.Dir_Data);
    // The plan keeps three things apart: refusals concern single rows, problems concern the kept
    // rows taken together, and entries are the rows to write. Later steps use only this plan, not
    // the CSV records.
    const BatchPlan plan =
        planBatch(records.value(), context.state.Dir_Projects, gsdFolder, checks);
    const bool asJson = parser.isSet(json);
    StateCounts counts;
    QList<std::pair<int, QJsonObject>> rows; // refusals and the rows kept alike, with their line
    for (const BatchRefusal& refusal : plan.refusals) {
        counts.add(PlantState::Refused);
        rows.append({refusal.line, refusalObject(refusal, texts)});
        // Goes to the error stream with --json as well, so standard output holds only objects. The
        // last two values are filled in by one arg call, so a percent sign in the column's name
        // cannot be taken for the next placeholder.
        context.err << QStringLiteral("line %1%2: %3")
                           .arg(refusal.line)
                           .arg(refusal.column.isEmpty()
                                    ? QString()
                                    : QStringLiteral(", column %1").arg(refusal.column),
                                messageOf(refusal.reason, texts))
                    << Qt::endl;
    }
    const qsizetype refused = plan.refusals.size();
    // Called at the end of a path, after its rows and counts are complete. The states passed are
    // those the path can produce; Refused is added here for all of them. The summary's number
    // joins refused rows and plan problems: 2 and 1 give 3.
    const auto printRows = [&](const QList<PlantState>& states) {
        if (!asJson)
            return;
        // In the file's order; a line refused for two columns keeps their order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [line, row] : std::as_const(rows))
            printJsonLine(context.out, row);
        printJsonLine(context.out, fleet::summaryJson(
                                       counts, states + QList<PlantState>{PlantState::Refused},
                                       fleet::WorkEnd{false, 0, int(refused + plan.problems.size()),
                                                      QStringLiteral("refused")}));
    };
    // Gives "1 row refused, not written." or "3 rows refused, not written."; problems of the plan
    // are not part of this number.
    const auto refusedWord = [&]() {
        return QStringLiteral("%1 %2 refused, not written.")
            .arg(refused)
            .arg(refused == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    };
    // The rows kept are one plan: while any of its problems stands, nothing is written, nor
    // said to be.
    for (const PlanProblem& problem : plan.problems) {
        // Counted as refused like a bad row, though the row itself passed its own checks.
        counts.add(PlantState::Refused);
        rows.append({problem.line, planProblemJson(problem, texts)});
        context.err << planProblemLine(problem, texts) << Qt::endl;
    }
    // Stands before the dry-run branch, so a dry run also fails on these problems and does not
    // list rows as if they would be written.
    if (!plan.problems.isEmpty()) {
        printRows({});
        for (const QString& hint : planProblemHints(plan.problems, texts))
            context.err << hint << Qt::endl;
        context.err << texts.text(text::PlanProblemsNothingWritten).arg(plan.problems.size())
                    << Qt::endl;
        return ExitCode::Refused;
    }
    // Refusals alone do not stop the run while good rows remain; they do when the whole file is
    // refused or no row is left. A plan with neither entries nor refusals goes on and reports zero
    // rows.
    if (plan.fileRefused || plan.entries.isEmpty()) {
        if (refused > 0) {
            printRows({});
            context.err << "Nothing was written." << Qt::endl;
            return ExitCode::Refused;
        }
    }
    // Placed after all the checks and before the first folder is made, so a dry run sees the same
    // refusals as a real one and leaves the disk alone.
    if (parser.isSet(dryRun)) {
        for (const BatchEntry& entry : plan.entries) {
            const PlantState state = wouldDo(entry, context.state.Dir_Projects);
            counts.add(state);
            rows.append({entry.line, rowObject(entry, state)});
            if (!asJson)
                context.out << QStringLiteral("line %1: %2: %3\n")
                                   .arg(entry.line)
                                   .arg(entry.name, stateWord(state));
        }
        // Prints nothing without --json; the text form has already put out its rows in the loop
        // above, in the order of the entries.
        printRows({PlantState::WouldCreate, PlantState::WouldReplace, PlantState::Unchanged});
        if (!asJson)
            context.out << QStringLiteral("%1 rows checked: %2 would be created, %3 replaced, %4 "
                                          "as they are; nothing written.")
                               .arg(plan.entries.size())
                               .arg(counts[PlantState::WouldCreate])
                               .arg(counts[PlantState::WouldReplace])
                               .arg(counts[PlantState::Unchanged])
                        << Qt::endl;
        // The rows kept are fine, yet the exit code is that of a real run with the same file.
        if (refused > 0)
            context.err << refusedWord() << Qt::endl;
        return refused > 0 ? ExitCode::Refused : ExitCode::Success;
    }

    // From here on the disk is changed; every return above leaves the working folders and the GSD
    // folder unmade.
    context.state.createWorkingFolders();
    QStringList madeFolders;
    // If makeFolders fails it has already taken back what it made, so nothing is left to undo
    // here. The list is kept for a failure of the later write.
    if (gsdFolder)
        if (const Status made = makeFolders(*gsdFolder, madeFolders); !made.ok())
            return context.refuse(made);
    // The rows kept, all or none: a failure leaves every configuration as it was.
    // Each configuration and GSD file is recorded once every file is staged, before the commit.
    const fleet::WriteRecorder recorder{context.state.Dir_Data, QStringLiteral("velmarix-cli"),
                                        texts};
    // Passed to writeBatch, which supplies the files and the commit step. The commit is not called
    // here but given to recordThenWrite, so that the records and the files stay tied together.
    const auto record = [&](const QList<BatchWritten>& written,
                            const std::function<Status()>& commit) {
        fleet::RecordedWrites writes;
        // written[i] describes entries[i]; the second bound keeps the index within the shorter
        // list.
        for (qsizetype i = 0; i < plan.entries.size() && i < written.size(); ++i) {
            const BatchEntry& entry = plan.entries[i];
            writes.configurations.append(fleet::configurationWriteOf(
                written[i].parGen, entry.name, entry.fields, QStringLiteral("batch")));
            // Set only for a row that has a GSD file. Its text and lengths are recorded along with
            // the path, the byte counts being what later plans are compared with.
            if (written[i].gsd)
                writes.gsdFiles.append(fleet::gsdWriteOf(
                    entry.name, *written[i].gsd, written[i].gsdText, written[i].gsdLengths));
        }
        return recorder.recordThenWrite(writes, commit);
    };
    const BatchOutcome outcome =
        writeBatch(plan.entries, context.state.Dir_Projects, gsdFolder, record);
    if (outcome.failure) {
        // Only folders this run made are in the list, so a GSD folder that was there before stays,
        // even when empty.
        removeEmptyFolders(madeFolders);
        const BatchRefusal& failure = *outcome.failure;
        // A line of 0 means that no single row is to blame, and the prefix is left out.
        context.err << (failure.line > 0 ? QStringLiteral("line %1: ").arg(failure.line)
                                         : QString())
                    << messageOf(failure.reason, texts) << Qt::endl;
        context.err << "Nothing was written." << Qt::endl;
        return ExitCode::Refused;
    }
    // Reached only after a full success, so written is read by the entry's index without a further
    // check.
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const BatchEntry& entry = plan.entries[i];
        const BatchWritten& written = outcome.written[i];
        // exists dates from the planning, before the write, and so still tells new from old.
        // Unlike a dry run, this does not single out rows whose bytes were the same: they count as
        // Replaced.
        const PlantState state = entry.exists ? PlantState::Replaced : PlantState::Created;
        counts.add(state);
        QJsonObject row = rowObject(entry, state);
        row.insert(QStringLiteral("pargen"), written.parGen);
        row.insert(QStringLiteral("image"), written.image);
        if (written.gsd)
            row.insert(QStringLiteral("gsd"), *written.gsd);
        rows.append({entry.line, row});
    }
    // Also the point where refused rows and written ones are merged into the file's order by line
    // number.
    printRows({PlantState::Created, PlantState::Replaced});
    if (!asJson)
        context.out << QStringLiteral("%1 configurations written.").arg(plan.entries.size())
                    << Qt::endl;
    // The good rows are on disk by now; the code tells a script that the file was not taken in
    // full.
    if (refused > 0) {
        context.err << refusedWord() << Qt::endl;
        return ExitCode::Refused;
    }
    return ExitCode::Success;
}

// The columns a row may give, in the dialog's order.
QString columnList() {
    QStringList columns{QStringLiteral("name")};
    // The names come from the table, so a field added there shows up in the help without a change
    // here. Only the gateway gets a note, as leaving it empty has a meaning of its own.
    for (const EnteredFieldNames& names : EnteredFieldTable)
        columns << QString::fromLatin1(names.column) + (names.field == EnteredField::Gateway
                                                            ? QStringLiteral(" (empty: none)")
                                                            : QString());
    return columns.join(QStringLiteral(", "));
}

} // namespace

// The help text is put together at each call, with columnList() in its middle. The last two
// options are not asked about in runBatch by name; the parser goes to planCheckOptionsFrom for the
// checks of the plan.
std::vector<Command> batchCommands() {
    return {{QStringLiteral("batch"),
             QStringLiteral("FILE.csv [--gsd-dir DIR] [--dry-run] [--json] [--allow-same-names] "
                            "[--gsd-changed]"),
             QStringLiteral("configure many converters from one CSV file"),
             QStringLiteral("Reads one converter per row of FILE.csv, after a header line naming "
                            "the columns:\n  ") +
                 columnList() +
                 QStringLiteral(
                     "\nOnly name is needed; a missing column keeps what the "
                     "configuration holds. Each\nrow creates its configuration if needed and "
                     "writes ParGen.xml and bin/bank.bin\n(and <name>.gsd with --gsd-dir). Every "
                     "row is checked first with the Set\nCommunication dialog's checks; a row "
                     "refused (values the dialog refuses, a name\nan earlier row gave) is named "
                     "with its line and reason and left out, the\nothers are written, and the "
                     "exit code is 1. A file whose header is wrong or\nwith a row of another "
                     "number of fields writes nothing. The rows kept are then\nchecked as one "
                     "plan, and while any problem stands nothing is written: an IP\ngiven twice, "
                     "a station name given twice in one subnet (--allow-same-names\nlets it "
                     "pass), a PROFIBUS address given twice on one segment (the optional\n"
                     "segment column; without it no such check), a gateway outside the\n"
                     "configuration's subnet, byte counts that differ from the last GSD file\n"
                     "written for the configuration (--gsd-changed: the PLC was engineered "
                     "anew).\nThe rows kept are written "
                     "all or none: a write that fails (a full disk) leaves every\nconfiguration "
                     "as it was, and a batch killed half-way is finished or undone\nby the next "
                     "command."),
             {{QStringLiteral("FILE.csv"), QStringLiteral("UTF-8, comma-separated, quotes as "
                                                          "usual")}},
             1,
             1,
             {gsdDir, dryRun, json, allowSameNamesOption(), gsdChangedOption()},
             runBatch}};
}

} // namespace velmarix::cli
