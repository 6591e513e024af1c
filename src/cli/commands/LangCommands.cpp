// lang table and lang export: the string table and language files.

#include "Commands.h"

#include "common/AtomicFile.h"
#include "localisation/LangExport.h"
#include "localisation/LangFile.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmarix::cli {

namespace {

int runTable(CliContext& context, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the 950 texts as one JSON array (UTF-8): the built-in texts with FILE applied."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("a language file (.lng)"),
                                 QStringLiteral("[FILE]"));
    int code = Success;
    if (!context.parse(parser, QStringLiteral("lang table"), arguments, code))
        return code;
    if (parser.positionalArguments().size() > 1)
        return context.usage(QStringLiteral("lang table takes at most one FILE"));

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
    return Success;
}

int runExport(CliContext& context, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the built-in texts as a UTF-8 language file that reads back to the same table."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the file to write (default: standard output)"),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    int code = Success;
    if (!context.parse(parser, QStringLiteral("lang export"), arguments, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return context.usage(QStringLiteral("lang export takes no arguments"));

    LangStrings table;
    table.Load_Default_Lang();
    const QByteArray bytes = exportLangFile(table);
    if (parser.isSet(output)) {
        const Status written = writeFileAtomically(parser.value(output), bytes);
        return written.ok() ? Success : context.refuse(written.error());
    }
    context.writeOut(bytes);
    return Success;
}

} // namespace

int runLang(CliContext& context, const QStringList& arguments) {
    const QString sub = arguments.value(0);
    if (sub == QLatin1String("table"))
        return runTable(context, arguments.mid(1));
    if (sub == QLatin1String("export"))
        return runExport(context, arguments.mid(1));
    if (sub == QLatin1String("-h") || sub == QLatin1String("--help")) {
        context.out << "Usage: velmarix-cli [--root DIR] lang table [FILE]\n"
                       "       velmarix-cli [--root DIR] lang export [-o FILE]\n"
                    << Qt::endl;
        return Success;
    }
    return context.usage(QStringLiteral("lang needs 'table' or 'export'"));
}

} // namespace velmarix::cli
