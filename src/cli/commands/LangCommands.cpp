// lang table and lang export: the string table and language files.

#include "cli/CliContext.h"
#include "common/AtomicFile.h"
#include "common/RegularFile.h"
#include "common/TerminalText.h"
#include "localisation/LangExport.h"
#include "localisation/LangFile.h"
#include "localisation/ShownTexts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmarix::cli {

namespace {

// Prints, exports and checks the program's text table. Each command starts from a fresh
// LangStrings filled with the built-in English texts, so nothing depends on the language in use.
// runTable lays a language file over that table, runExport writes the table out as a language
// file, and runCheck compares a file with it and reports what a translator should look at, using
// reasonOf and shown for its wording.
const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                QStringLiteral("the file to write (default: standard output)"),
                                QStringLiteral("FILE"));

ExitCode runTable(CliContext& context, const QCommandLineParser& parser) {
    LangStrings table;
    table.Load_Default_Lang();
    // Without FILE the built-in table is printed as it is. With one, the texts it does not set
    // keep their English from the load above, which therefore has to come first.
    if (!parser.positionalArguments().isEmpty()) {
        if (const Status read = Read_Lang_File(table, parser.positionalArguments().front());
            !read.ok())
            return context.refuse(read);
    }
    // Compact JSON has no line end of its own, so one is added to make the output a complete line.
    return context.writeOut(
        QJsonDocument(QJsonArray::fromStringList(table.all())).toJson(QJsonDocument::Compact) +
        '\n');
}

ExitCode runExport(CliContext& context, const QCommandLineParser& parser) {
    LangStrings table;
    table.Load_Default_Lang();
    const QByteArray bytes = exportLangFile(table);
    // File and standard output get the same bytes; only the way out differs.
    if (parser.isSet(output)) {
        const Status written = writeFileAtomically(parser.value(output), bytes);
        return written.ok() ? ExitCode::Success : context.refuse(written);
    }
    return context.writeOut(bytes);
}

// The switch has no default, so a compiler can warn when a new verdict is not handled. Applies is
// no reason to ignore a line and gives an empty text.
QString reasonOf(LangLine::Verdict why) {
    switch (why) {
    case LangLine::NoStr:
        return QStringLiteral("does not begin with STR");
    case LangLine::NoEquals:
        return QStringLiteral("has no \"=\"");
    case LangLine::NotANumber:
        return QStringLiteral("no whole number between STR and \"=\" (a blank must stand "
                              "before \"=\")");
    case LangLine::OutOfRange:
        // The table is numbered from 0, so with 950 texts the message says 0 to 949.
        return QStringLiteral("number outside 0 to %1").arg(Num_Lang_Strings - 1);
    case LangLine::EmptyText:
        return QStringLiteral("empty text: the entry keeps its English text");
    case LangLine::Applies:
        break;
    }
    return {};
}

// A line from the file, shown safely on a terminal.
QString shown(const QString& text) {
    // Control characters are replaced before the text is cut. 80 characters stay whole; 81 become
    // 77 and three dots, which is 80 again.
    const QString out = withControlsAsQuestionMarks(text);
    return out.size() > 80 ? out.left(77) + QStringLiteral("...") : out;
}

ExitCode runCheck(CliContext& context, const QCommandLineParser& parser) {
    QByteArray bytes;
    // The size limit is handed to the read, so an overlong file is not first loaded whole and then
    // judged.
    if (const Status read =
            readRegularFile(parser.positionalArguments().front(), MaxLangFileBytes, bytes);
        !read.ok())
        return context.refuse(read);
    // The list of shown text numbers goes in so that untranslated texts are reported for what the
    // windows show, not for the whole table.
    const LangFileCheck check = checkLangFileText(decodeLangFileText(bytes), shownTextNumbers());
    // Serves only to quote the English beside a finding; the file being checked is not applied to
    // it.
    LangStrings english;
    english.Load_Default_Lang();
    // The reason and the file's own text go into one arg() call, after the line number. A "%2"
    // inside the file's text is therefore printed, not filled in.
    for (const LangFileCheck::Ignored& line : check.ignored)
        context.out << QStringLiteral("line %1: ignored, %2: %3")
                           .arg(line.line)
                           .arg(reasonOf(line.why), shown(line.text))
                    << Qt::endl;
    for (const LangFileCheck::Misread& line : check.misread)
        context.out << QStringLiteral("line %1: changes text %2, not %3 (a blank must stand "
                                      "before \"=\")")
                           .arg(line.line)
                           .arg(line.number)
                           .arg(shown(line.written))
                    << Qt::endl;
    // The file's text is again filled in together with the strings after it, so a "%4" or "%5" in
    // a translation is left alone. The English is quoted in full so the blanks at its ends can be
    // compared.
    for (const LangFileCheck::Blanks& line : check.blanksDiffer)
        context.out << QStringLiteral("line %1: text %2 \"%3\" begins or ends with blanks "
                                      "unlike the English \"%4\" (use %5 to keep blanks)")
                           .arg(line.line)
                           .arg(line.number)
                           .arg(shown(line.text), english.text(line.number),
                                QString(QChar(LangTextFrame)))
                    << Qt::endl;
    for (int number : check.leftInEnglish)
        context.out << QStringLiteral("text %1 is not translated: \"%2\"")
                           .arg(number)
                           .arg(english.text(number))
                    << Qt::endl;
    if (check.clean())
        context.out << "nothing to report" << Qt::endl;
    // Any finding gives the refusal code, including a text that is merely untranslated, so a
    // complete file is the only one that passes.
    return check.clean() ? ExitCode::Success : ExitCode::Refused;
}

} // namespace

std::vector<Command> langCommands() {
    return {
        {QStringLiteral("lang table"),
         QStringLiteral("[FILE]"),
         QStringLiteral("the 950 texts as JSON, with FILE applied"),
         QStringLiteral("Prints the 950 texts as one JSON array (UTF-8): the built-in texts with "
                        "FILE applied."),
         {{QStringLiteral("FILE"), QStringLiteral("a language file (.lng)"),
           QStringLiteral("[FILE]")}},
         0,
         1,
         {},
         runTable},
        {QStringLiteral("lang export"),
         QStringLiteral("[-o FILE]"),
         QStringLiteral("the built-in texts as a language file"),
         QStringLiteral("Writes the built-in texts as a UTF-8 language file that reads back to the "
                        "same table."),
         {},
         0,
         0,
         {output},
         runExport},
        {QStringLiteral("lang check"),
         QStringLiteral("FILE"),
         QStringLiteral("what a translator should know about a language file"),
         QStringLiteral("Reads FILE as the configurator does and reports the lines it ignores and "
                        "why, the texts\nthe windows show that FILE leaves in English, and texts "
                        "whose leading or trailing\nblanks differ from the English. Exit code 1 "
                        "when anything is reported."),
         {{QStringLiteral("FILE"), QStringLiteral("a language file (.lng)")}},
         1,
         1,
         {},
         runCheck},
    };
}

} // namespace velmarix::cli
