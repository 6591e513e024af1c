/*
 * Lays the report's rich text out once as a QTextDocument measured for the PDF writer, then paints
 * that one tall layout page by page, each page showing the next slice between a heading and a page
 * number. The markup and the map's pictures are made from the same data and look, and meet through
 * the names from mapImageName. Writer, document and painter live in an inner block, so they are
 * gone before the bytes they write through the buffer are returned.
 */
#include "report/ReportPdf.h"

#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

namespace velmarix::report {

namespace {

constexpr int kResolution = 300; // dots per inch of the page's coordinates

} // namespace

Result<QByteArray> reportPdf(const ReportData& data, const LangStrings& texts,
                             const ReportLook& look) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    if (!buffer.open(QIODevice::WriteOnly))
        return Status::failure(buffer.errorString());
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
        writer.setTitle(reportHeading(data, texts));
        writer.setCreator(data.program);

        QTextDocument document;
        // Makes the layout measure fonts at the writer's resolution: 8.5 pt becomes 8.5 / 72 *
        // 300, about 35 units. The page count and the slices below rest on these measures.
        document.documentLayout()->setPaintDevice(&writer);
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPointSizeF(8.5);
        document.setDefaultFont(body);
        document.setDefaultStyleSheet(QStringLiteral(
            "h1 { font-size: 15pt; } h2 { font-size: 12pt; } h3 { font-size: 9.5pt; } "
            "th { background-color: #eeeeee; } code { font-family: 'DejaVu Sans Mono'; "
            "font-size: 7.5pt; } td.more { font-size: 8pt; }"));
        // The map's cells, drawn at the page's resolution (the layout's units are screen
        // pixels) so they print sharp.
        const std::vector<QImage> images = reportMapImages(data, look, qreal(kResolution) / 96);
        // Added before setHtml, so each picture the markup names is there when the layout asks for
        // its size.
        for (std::size_t b = 0; b < images.size(); ++b)
            document.addResource(QTextDocument::ImageResource, QUrl(mapImageName(b)), images[b]);
        document.setHtml(QString::fromUtf8(reportHtml(data, texts, look, HtmlFor::RichText)));

        // Only the size is kept, because the painter's origin already lies at the corner inside
        // the margins.
        const QRectF page(QPointF(0, 0), writer.pageLayout().paintRectPixels(kResolution).size());
        QFont small(body);
        small.setPointSizeF(7.5);
        const qreal band = QFontMetricsF(small, &writer).height() * 2;
        // One band is left free above the text and one below it, for the heading and the page
        // number.
        const QRectF text(0, band, page.width(), page.height() - 2 * band);
        // With pages as tall as the slices drawn below, the layout's page breaks fall at multiples
        // of text.height().
        document.setPageSize(text.size());
        const int pages = document.pageCount();
        const QString heading = reportHeading(data, texts);

        // Declared after the writer, so an early return destroys the painter first, while its
        // device still exists.
        QPainter painter;
        if (!painter.begin(&writer))
            return Status::failure(QStringLiteral("the PDF writer could not start"));
        for (int p = 0; p < pages; ++p) {
            // The first page exists once begin() succeeds; only later ones are asked for.
            if (p > 0 && !writer.newPage())
                return Status::failure(QStringLiteral("the PDF writer could not add a page"));
            painter.setFont(small);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, 0, page.width(), band * 0.8),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, heading);
            painter.drawLine(QPointF(0, band * 0.8), QPointF(page.width(), band * 0.8));
            painter.drawText(QRectF(0, page.height() - band * 0.8, page.width(), band * 0.8),
                             Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                             texts.text(text::ReportPage).arg(p + 1).arg(pages));
            painter.save();
            // Shifts slice p up to the top of the text area. With a band of 80 and a text height
            // of 3000, page index 2 moves by 80 - 6000, so the document's y = 6000 lands at 80.
            // The rectangle given to drawContents is in document coordinates and clips
            // neighbouring slices away; restore() undoes both for the next heading.
            painter.translate(0, text.top() - p * text.height());
            document.drawContents(&painter,
                                  QRectF(0, p * text.height(), text.width(), text.height()));
            painter.restore();
        }
        if (!painter.end())
            return Status::failure(QStringLiteral("the PDF writer could not finish"));
    }
    return pdf;
}

} // namespace velmarix::report
