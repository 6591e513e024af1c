/*
 * Wraps pugixml so that files are read and written under one set of rules. loadXmlFile reads the
 * bytes and passes them to parseXml; documentRoot, firstChildElement and childText then pick
 * values out of the tree. Because the parse options keep comments and whitespace as nodes, these
 * lookups must check node types. appendTextElement and serializeXml form the writing side and
 * produce what childText can read back.
 */
#include "xml/XmlDocument.h"

#include "common/RegularFile.h"

#include <QDir>

#include <cstring>

namespace velmarix {

namespace {

// parse_ws_pcdata keeps whitespace-only text, so a value of one blank reads back as that blank and
// not as empty.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments |
                                   pugi::parse_ws_pcdata;

QString lineAndColumn(const QByteArray& bytes, std::ptrdiff_t offset) {
    // pugixml reports a byte offset into the (possibly converted) buffer; for UTF-8 input it is
    // the offset into the file.
    int line = 1;
    int column = 1;
    // Keeps the loop within the bytes even if the offset lies past their end.
    const qsizetype end = std::min<qsizetype>(offset, bytes.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// pugixml may deliver its output in several pieces, hence the append.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

} // namespace

Status parseXml(pugi::xml_document& doc, const QByteArray& bytes) {
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), kParseOptions);
    if (!result)
        return Status::failure(QStringLiteral("%1 (%2)").arg(
            QString::fromUtf8(result.description()), lineAndColumn(bytes, result.offset)));
    return Status::success();
}

Status loadXmlFile(pugi::xml_document& doc, const QString& path, qint64 maxBytes) {
    QByteArray bytes;
    // A failed read returns before `doc` is touched, while a failed parse has already discarded
    // its earlier content.
    if (const Status read = readRegularFile(path, maxBytes, bytes); !read.ok())
        return read;
    const Status parsed = parseXml(doc, bytes);
    if (!parsed.ok())
        return Status::failure(QStringLiteral("\"%1\" is not valid XML: %2")
                                   .arg(QDir::toNativeSeparators(path), parsed.error()));
    return parsed;
}

pugi::xml_node documentRoot(const pugi::xml_document& doc) {
    return doc.first_child();
}

QString valuesIgnoredText(const QString& shownName, const QString& consequence) {
    return QStringLiteral("The values in %1 could not be read: something other than its root "
                          "element comes first (an XML declaration, a comment or a processing "
                          "instruction), so %2.")
        .arg(shownName, consequence);
}

bool valuesIgnored(const pugi::xml_document& doc) {
    const pugi::xml_node root = documentRoot(doc);
    // An empty document has a null root, which gives false: nothing came before the root element.
    return root && root.type() != pugi::node_element;
}

// A null `parent` has no children in pugixml, so the result is a null node and childText reports
// the value as missing.
pugi::xml_node firstChildElement(pugi::xml_node parent, const char* name) {
    // Processing instructions carry names too; only elements count.
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0)
            return node;
    return {};
}

std::optional<QString> childText(pugi::xml_node parent, const char* name) {
    const pugi::xml_node element = firstChildElement(parent, name);
    if (!element)
        return std::nullopt;
    const pugi::xml_node content = element.first_child();
    if (!content)
        return QString();
    // A second node makes the value ambiguous: text followed by a comment counts as missing, not
    // as the text alone.
    if (content.next_sibling())
        return std::nullopt;
    if (content.type() != pugi::node_pcdata && content.type() != pugi::node_cdata)
        return std::nullopt;
    return QString::fromUtf8(content.value());
}

void appendTextElement(pugi::xml_node parent, const char* name, const QString& text) {
    pugi::xml_node element = parent.append_child(name);
    // An element without children is what childText reads back as an empty text.
    if (!text.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

QByteArray serializeXml(const pugi::xml_document& doc) {
    ByteWriter writer;
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // A reader turns a raw carriage return into a line feed (XML's end-of-line rule); as a
    // character reference it reads back as itself. Only text holds one: the layout uses "\n".
    writer.bytes.replace("\r", "&#13;");
    return writer.bytes;
}

} // namespace velmarix
