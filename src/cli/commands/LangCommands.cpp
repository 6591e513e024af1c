// lang table and lang export: the string table and language files.

#include "CliContext.h"
#include "common/AtomicFile.h"
#include "localisation/LangExport.h"
#include "localisation/LangFile.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmarix::cli {

namespace {

const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                QStringLiteral("the file to write (default: standard output)"),
                                QStringLiteral("FILE"));

ExitCode runTable(CliContext& context, const QCommandLineParser& parser) {
    LangStrings table;
    table.Load_Default_Lang();
    if (!parser.positionalArguments().isEmpty()) {
        if (const Status read = Read_Lang_File(table, parser.positionalArguments().front());
            !read.ok())
            return context.refuse(read);
    }
    context.writeOut(
        QJsonDocument(QJsonArray::fromStringList(table.all())).toJson(QJsonDocument::Compact) +
        '\n');
    return ExitCode::Success;
}

ExitCode runExport(CliContext& context, const QCommandLineParser& parser) {
    LangStrings table;
    table.Load_Default_Lang();
    const QByteArray bytes = exportLangFile(table);
    if (parser.isSet(output)) {
        const Status written = writeFileAtomically(parser.value(output), bytes);
        return written.ok() ? ExitCode::Success : context.refuse(written);
    }
    context.writeOut(bytes);
    return ExitCode::Success;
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
    };
}

} // namespace velmarix::cli
