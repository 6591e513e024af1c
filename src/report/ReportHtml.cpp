/*
 * Renders the gathered report data as one HTML document, either for a browser or for Qt's rich
 * text. A Writer appends the sections in order to a single string: heading, counts, map,
 * converters, histories and the journal's digest. The two targets share their content and differ
 * in styling, table attributes and the way map pictures are referenced. Text from the data is made
 * printable and escaped before it enters the markup. The map pictures come from reportMapImages,
 * which can also be called alone.
 */
#include "report/ReportHtml.h"

#include "common/Ipv4Text.h"
#include "image/ImageInspect.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "plant/DifferenceText.h"
#include "report/PlantMap.h"

#include <QBuffer>
#include <QHash>

#include <algorithm>

namespace velmarix::report {

namespace {

// Every state an address of the report can end as, in the order the counts list them.
constexpr PlantState kCountedStates[] = {
    PlantState::InStep,      PlantState::Differs,
    PlantState::NotBuilt,    PlantState::Converter,
    PlantState::New,         PlantState::Busy,
    PlantState::NoConverter, PlantState::Silent,
    PlantState::Updated,     PlantState::WrittenNotVerified,
    PlantState::Failed,      PlantState::NotStarted,
    PlantState::NotLookedAt,
};

QString esc(const QString& text) {
    // HTML escaping leaves control characters as they are, so they are spelled out first.
    return visibleText(text).toHtmlEscaped();
}

// A station name is bytes: shown as the windows show them.
QString escBytes(const QByteArray& bytes) {
    return printableBytes(bytes).toHtmlEscaped();
}

QString when(const QDateTime& time) {
    // UTC is literal text in the format, so the time has to be converted first or a local time
    // would carry the wrong label.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

QString colourText(const ReportLook& look, PlantState state) {
    // White stands in when no colour function is given, as in reportMapImages.
    return look.colour ? look.colour(state).name() : QStringLiteral("#ffffff");
}

// An outcome identifier in the user's words; identifiers no state has stay as they are.
QString outcomeWord(const QString& outcome, const LangStrings& texts) {
    // Tested before the states because it marks a change that was never completed and has a text
    // of its own.
    if (outcome == QLatin1String("unknown"))
        return texts.text(text::ReportOutcomeUnknown);
    // Relies on the states being numbered from 0 to PlantStateCount - 1 without gaps.
    for (int i = 0; i < PlantStateCount; ++i)
        if (stateId(static_cast<PlantState>(i)) == outcome)
            return stateWord(static_cast<PlantState>(i), texts);
    return outcome;
}

QString changeLine(const ReportChange& change, const LangStrings& texts) {
    // All values go into one arg call, which fills the placeholders in a single pass. With chained
    // calls a user or host name holding %1 would itself be filled in. The text is escaped before
    // that, as escaping leaves the placeholders intact.
    return esc(texts.text(text::ReportChangeLine))
        .arg(esc(when(change.when)), esc(change.action), esc(change.user), esc(change.host),
             esc(change.program), esc(outcomeWord(change.outcome, texts)));
}

// Builds one document in out_, to which each section method appends. It keeps references to the
// data, texts and look, so these must outlive it.
class Writer {
public:
    Writer(const ReportData& data, const LangStrings& texts, const ReportLook& look, HtmlFor target)
        : data_(data), texts_(texts), look_(look), target_(target) {}

    // Meant to be called once for each Writer: out_ is not cleared, so a second call would append
    // a second document to the first.
    QString document() {
        head();
        plant();
        counts();
        map();
        converters();
        history();
        // The digest is wrapped in its own element before it goes into the sentence, so the
        // translated text needs no markup.
        out_ += QStringLiteral("<p class=\"journal\">%1</p>\n")
                    .arg(data_.journalLastSha256.isEmpty()
                             ? esc(texts_.text(text::ReportNoJournal))
                             : t(text::ReportJournal)
                                   .arg(QStringLiteral("<code>%1</code>")
                                            .arg(esc(data_.journalLastSha256))));
        out_ += QStringLiteral("</body>\n</html>\n");
        return out_;
    }

private:
    bool browser() const { return target_ == HtmlFor::Browser; }
    QString t(int number) const { return esc(texts_.text(number)); }

    // The browser gets a class that the style sheet acts on. The other target gets no style sheet,
    // so border, padding and width are given as attributes, and cssClass is not used.
    QString tableStart(const QString& cssClass, bool wide) const {
        return browser()
                   ? QStringLiteral("<table class=\"%1\">\n").arg(cssClass)
                   : QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"%1>\n")
                         .arg(wide ? QStringLiteral(" width=\"100%\"") : QString());
    }

    void head() {
        // The markup is kept well-formed as XML too: empty elements are closed, and characters are
        // given by number instead of by HTML's own names.
        out_ += QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                               "<head>\n<meta charset=\"utf-8\"/>\n<title>%1</title>\n")
                    .arg(esc(reportHeading(data_, texts_)));
        // The styles are written into the page itself, so the browser's file needs no other file
        // beside it.
        if (browser())
            out_ += QStringLiteral(
                "<style>\n"
                "body { font-family: sans-serif; font-size: 10pt; margin: 1.5em; color: #000; "
                "background: #fff; }\n"
                "h1 { font-size: 16pt; } h2 { font-size: 13pt; margin-top: 1.4em; }\n"
                "h3 { font-size: 10.5pt; margin: 0.8em 0 0.2em; }\n"
                "table { border-collapse: collapse; margin: 0.4em 0; }\n"
                "th, td { border: 1px solid #888; padding: 2px 5px; text-align: left; "
                "vertical-align: top; }\n"
                "th { background: #eee; }\n"
                "table.converters { width: 100%; }\n"
                "tbody.converter { break-inside: avoid; page-break-inside: avoid; }\n"
                "td.more { font-size: 9pt; }\n"
                "code { font-family: monospace; font-size: 8.5pt; word-break: break-all; }\n"
                ".swatch { width: 1.6em; }\n"
                ".map img { margin: 0 0.6em 0.6em 0; image-rendering: pixelated; }\n"
                "* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
                "@page { size: A4; margin: 15mm; }\n"
                "@media print { body { margin: 0; } h2 { break-after: avoid; } }\n"
                "</style>\n");
        out_ += QStringLiteral("</head>\n<body>\n");
    }

    void plant() {
        out_ += QStringLiteral("<h1>%1</h1>\n").arg(t(text::ReportTitle));
        out_ += QStringLiteral("<p>%1</p>\n")
                    .arg(t(text::ReportMadeBy)
                             .arg(esc(when(data_.made)), esc(data_.user), esc(data_.host),
                                  esc(data_.program)));
        // Tells the reader whether the states were read now or come from the recorded history.
        out_ += QStringLiteral("<p>%1</p>\n")
                    .arg(t(data_.offline ? text::ReportFromHistory : text::ReportFromNetwork));
        if (!data_.ranges.isEmpty())
            out_ +=
                QStringLiteral("<p>%1</p>\n")
                    .arg(t(text::ReportRanges).arg(esc(data_.ranges.join(QStringLiteral(", ")))));
    }

    void counts() {
        StateCounts counts;
        for (const ReportAddress& address : data_.addresses)
            counts.add(address.state);
        out_ += QStringLiteral("<h2>%1</h2>\n").arg(t(text::ReportCounts));
        out_ += tableStart(QStringLiteral("counts"), false);
        out_ += QStringLiteral("<tr><th class=\"swatch\"></th><th>%1</th><th>%2</th></tr>\n")
                    .arg(t(text::PlantColumnState), t(text::ReportCount));
        // States with no address get no row. A state missing from kCountedStates would still be in
        // the total below, and the rows would no longer add up to it. The swatch's colour is given
        // both as a style and as an attribute, so that it shows without style support.
        for (const PlantState state : kCountedStates)
            if (counts[state] > 0)
                out_ += QStringLiteral("<tr><td class=\"swatch\" style=\"background-color: %1\" "
                                       "bgcolor=\"%1\">&#160;&#160;&#160;&#160;</td><td>%2</td>"
                                       "<td>%3</td></tr>\n")
                            .arg(colourText(look_, state), esc(stateWord(state, texts_)))
                            .arg(counts[state]);
        out_ += QStringLiteral("<tr><td></td><td>%1</td><td>%2</td></tr>\n</table>\n")
                    .arg(t(text::ReportAllAddresses))
                    .arg(counts.total());
    }

    void map() {
        // With no addresses the heading is left out as well.
        if (data_.addresses.empty())
            return;
        out_ += QStringLiteral("<h2>%1</h2>\n<p class=\"map\">").arg(t(text::PlantMap));
        // For the browser the pictures are drawn with twice the pixels and shown at their layout
        // size, which keeps them sharp on dense screens and in print. A block 224 units wide
        // becomes 448 pixels, shown as 224.
        const qreal scale = browser() ? 2 : 1;
        const std::vector<QImage> images = reportMapImages(data_, look_, scale);
        for (std::size_t b = 0; b < images.size(); ++b) {
            const QSize shown = (QSizeF(images[b].size()) / scale).toSize();
            // For Qt's rich text only this name is written, so whoever renders the document has to
            // supply the picture of block b under it.
            QString source = mapImageName(b);
            // The picture is embedded as base64 text, so the browser's file stands alone.
            if (browser()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                images[b].save(&buffer, "PNG");
                source =
                    QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
            }
            // Chained arg calls work here because neither base64 text nor the picture's name holds
            // a percent sign.
            out_ += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\"/>")
                        .arg(source)
                        .arg(shown.width())
                        .arg(shown.height())
                        .arg(esc(texts_.text(text::PlantMap)));
            out_ += browser() ? QStringLiteral("\n") : QStringLiteral(" ");
        }
        out_ += QStringLiteral("</p>\n");
    }

    QString inStep(const ReportConverter& c) const {
        // Nothing was compared, so neither a state nor a reason is shown.
        if (c.configuration.isEmpty())
            return t(text::PlantNoConfiguration);
        QString cell =
            esc(c.configuration) + QStringLiteral(": ") + esc(stateWord(c.state, texts_));
        if (!c.reason.isEmpty())
            cell += QStringLiteral(" (%1)").arg(esc(c.reason));
        // User settings come first, then the image's other fields, each on its own line below the
        // state.
        QStringList lines;
        for (const UserFieldDifference& field : c.differences)
            lines << differenceText(field, texts_).toHtmlEscaped(); // already printable
        for (const QString& field : c.otherFields)
            lines << esc(field);
        if (!lines.isEmpty())
            cell += QStringLiteral("<br/>") + lines.join(QStringLiteral("<br/>"));
        return cell;
    }

    QString moreRow(int label, const QString& value) const {
        // The column span must match the number of columns in converters(). value is inserted as
        // markup, so callers have to escape it.
        return QStringLiteral("<tr><td class=\"more\" colspan=\"8\"><b>%1:</b> %2</td></tr>\n")
            .arg(t(label), value);
    }

    void converters() {
        out_ += QStringLiteral("<h2>%1</h2>\n").arg(t(text::ReportConverters));
        if (data_.converters.isEmpty()) {
            out_ += QStringLiteral("<p>%1</p>\n").arg(t(text::ReportNoConverter));
            return;
        }
        out_ += tableStart(QStringLiteral("converters"), true);
        out_ += QStringLiteral("<thead><tr>");
        // Qt's rich text shares a page's width out evenly unless told: an address needs more.
        const std::pair<int, int> columns[] = {
            {text::PlantColumnAddress, 13}, {text::PlantColumnStationName, 17},
            {text::PlantColumnIp, 13},      {text::PlantColumnMask, 14},
            {text::PlantColumnGateway, 10}, {text::PlantColumnId, 13},
            {text::PlantColumnBytesIn, 10}, {text::PlantColumnBytesOut, 10}};
        // The shares add up to 100 and are written only for Qt's rich text; a browser sizes the
        // columns by their content. Adding a column means sharing them out again.
        for (const auto& [column, percent] : columns)
            out_ += QStringLiteral("<th%1>%2</th>")
                        .arg(browser() ? QString() : QStringLiteral(" width=\"%1%\"").arg(percent),
                             t(column));
        out_ += QStringLiteral("</tr></thead>\n");
        for (const ReportConverter& c : data_.converters) {
            const ImageReport r = inspectImage(c.image);
            // Each converter has a table body of its own, so that the style sheet can keep its
            // rows together on one printed page.
            out_ += QStringLiteral("<tbody class=\"converter\">\n<tr>");
            // The order must match that of the columns above. Text is escaped here, because the
            // loop below inserts the cells as they are.
            const QStringList cells{esc(dottedText(c.address)),
                                    escBytes(r.stationName),
                                    esc(dottedOctets(r.ipAddress)),
                                    esc(dottedOctets(r.subnetMask)),
                                    hasGateway(r) ? esc(dottedOctets(r.gateway))
                                                  : t(text::ReportNone),
                                    QString::number(r.slaveId),
                                    QString::number(r.bytesIn),
                                    QString::number(r.bytesOut)};
            // Without a style sheet, the attribute keeps an address from being broken across two
            // lines.
            for (const QString& cell : cells)
                out_ +=
                    QStringLiteral("<td%1>%2</td>")
                        .arg(browser() ? QString() : QStringLiteral(" nowrap=\"nowrap\""), cell);
            out_ += QStringLiteral("</tr>\n");
            out_ += moreRow(text::ReportInStep, inStep(c));
            // Computed from the image the report holds, unlike the digests in the histories, which
            // are those the journal recorded.
            out_ += moreRow(text::ReportImageSha,
                            QStringLiteral("<code>%1</code>").arg(sha256Text(c.image)));
            out_ += moreRow(text::ReportFirmwareSha,
                            c.firmwareSha256.isEmpty()
                                ? t(text::ReportNotRead)
                                : QStringLiteral("<code>%1</code>").arg(esc(c.firmwareSha256)));
            // The history runs from oldest to newest, so its last element is the latest change.
            // The test for empty must come first, as back() needs an element.
            out_ += moreRow(text::ReportLastChange, c.history.isEmpty()
                                                        ? t(text::ReportNoChange)
                                                        : changeLine(c.history.back(), texts_));
            out_ += QStringLiteral("</tbody>\n");
        }
        out_ += QStringLiteral("</table>\n");
    }

    void history() {
        // The converters section has already said that there are none.
        if (data_.converters.isEmpty())
            return;
        out_ += QStringLiteral("<h2>%1</h2>\n").arg(t(text::ReportHistory));
        for (const ReportConverter& c : data_.converters) {
            out_ +=
                QStringLiteral("<h3>%1 &#8220;%2&#8221;</h3>\n")
                    .arg(esc(dottedText(c.address)), escBytes(inspectImage(c.image).stationName));
            // A converter without recorded changes still gets its heading, so each one listed
            // above is found here too.
            if (c.history.isEmpty()) {
                out_ += QStringLiteral("<p>%1</p>\n").arg(t(text::ReportNoChange));
                continue;
            }
            out_ += QStringLiteral("<ul>\n");
            // The digest is added only when an image was sent; otherwise the line ends with the
            // outcome.
            for (const ReportChange& change : c.history)
                out_ +=
                    QStringLiteral("<li>%1%2</li>\n")
                        .arg(changeLine(change, texts_),
                             change.imageSha256.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" <code>%1</code>").arg(esc(change.imageSha256)));
            out_ += QStringLiteral("</ul>\n");
        }
    }

    const ReportData& data_;
    const LangStrings& texts_;
    const ReportLook& look_;
    HtmlFor target_;
    QString out_;
};

} // namespace

QString visibleText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Two matching halves form one character beyond the 16-bit range. The bounds test comes
        // before the look at the next element.
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) {
            out += c;
            // Advances i past the second half, which would otherwise be taken for a lone surrogate
            // on the next round.
            out += text[++i];
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSurrogate() || u == 0xFFFE ||
                   u == 0xFFFF) {
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        } else if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

QString mapImageName(std::size_t block) {
    return QStringLiteral("map-%1.png").arg(block);
}

QString reportHeading(const ReportData& data, const LangStrings& texts) {
    QStringList parts{texts.text(text::ReportTitle)};
    // When no range was given, the time follows the title directly.
    if (!data.ranges.isEmpty())
        parts << data.ranges.join(QStringLiteral(", "));
    parts << when(data.made);
    return visibleText(parts.join(QStringLiteral(" \u2013 ")));
}

std::vector<QImage> reportMapImages(const ReportData& data, const ReportLook& look, qreal scale) {
    std::vector<std::uint32_t> addresses;
    addresses.reserve(data.addresses.size());
    QHash<std::uint32_t, PlantState> states;
    states.reserve(static_cast<qsizetype>(data.addresses.size()));
    for (const ReportAddress& address : data.addresses) {
        addresses.push_back(address.address);
        // When an address occurs twice, the later state replaces the earlier one.
        states.insert(address.address, address.state);
    }
    // setRange needs ascending addresses to form its blocks, so the result does not depend on the
    // order of the data.
    std::sort(addresses.begin(), addresses.end());
    PlantMapLayout layout;
    layout.setRange(addresses);
    MapLook mapLook;
    mapLook.colour = look.colour ? look.colour : [](PlantState) { return QColor(Qt::white); };
    // A size in pixels is independent of the screen's resolution, so the heading keeps fitting its
    // 18 units and grows only with the painter's scale.
    mapLook.font.setPixelSize(11);
    // Refers to the local table, which is enough because the pictures are finished before this
    // function returns.
    const auto stateOf = [&states](std::uint32_t address) {
        return states.value(address, PlantState::NotLookedAt);
    };
    std::vector<QImage> images;
    for (std::size_t b = 0; b < layout.blocks().size(); ++b) {
        // Only the grid's rows that hold addresses: a small range is not a page of blank cells.
        int rows = 0;
        // The last address present decides, so blank rows above it stay. If the highest is 40,
        // then 40 / 16 + 1 gives 3 rows.
        for (std::uint32_t cell = 0; cell < 256; ++cell)
            if (layout.contains(layout.blocks()[b] + cell))
                rows = static_cast<int>(cell / 16) + 1;
        const QImage whole = mapBlockImage(layout, static_cast<int>(b), stateOf, mapLook, scale);
        // Cuts from the top, keeping the heading, the rows and 2 units below. For 3 rows that is
        // 18 + 42 + 2 = 62 units, or 124 pixels at scale 2.
        images.push_back(whole.copy(
            0, 0, whole.width(),
            qRound((PlantMapLayout::Heading + rows * PlantMapLayout::Cell + 2) * scale)));
    }
    return images;
}

QByteArray reportHtml(const ReportData& data, const LangStrings& texts, const ReportLook& look,
                      HtmlFor target) {
    // The bytes are UTF-8, as the page's own charset declaration says.
    return Writer(data, texts, look, target).document().toUtf8();
}

} // namespace velmarix::report
