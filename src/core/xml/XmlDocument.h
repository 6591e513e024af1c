#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace velmarix {

// Parses XML the way every reader of the program needs it: declarations, comments, processing
// instructions and whitespace-only text are kept as nodes, because the first top-level node is
// the root and an element holding anything but one piece of text counts as missing.
Status parseXml(pugi::xml_document& doc, const QByteArray& bytes);

// Reads and parses the file, a regular file of at most `maxBytes`; the error names the file, and
// the line and column of a parse error.
Status loadXmlFile(pugi::xml_document& doc, const QString& path, qint64 maxBytes);

// The document's first top-level node, whatever it is.
pugi::xml_node documentRoot(const pugi::xml_document& doc);

// Whether a parsed document's values all read as defaults: its first top-level node is a
// declaration, a comment or a processing instruction, so no reader finds its elements there.
bool valuesIgnored(const pugi::xml_document& doc);

// Tells the user that a file's values were passed over, and why: `shownName` names the file,
// `consequence` ends the sentence ("the defaults apply").
QString valuesIgnoredText(const QString& shownName, const QString& consequence);

// The first child element `name` of `parent` (other node kinds with that name do not count).
pugi::xml_node firstChildElement(pugi::xml_node parent, const char* name);

// The text of the first child element `name` of `parent`: empty when the element is empty,
// nothing when it is missing or holds anything other than one piece of text (or CDATA).
std::optional<QString> childText(pugi::xml_node parent, const char* name);

// Adds element `name` to `parent` holding `text` (nothing for an empty text).
void appendTextElement(pugi::xml_node parent, const char* name, const QString& text);

// UTF-8, no declaration, no byte-order mark, two-space indentation.
QByteArray serializeXml(const pugi::xml_document& doc);

} // namespace velmarix
