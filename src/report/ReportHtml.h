#pragma once

#include "report/ReportData.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <functional>
#include <vector>

namespace velmarix {
class LangStrings;
}

namespace velmarix::report {

// How states show in the report: the colour of each on the map and in the legend.
struct ReportLook {
    std::function<QColor(PlantState)> colour;
};

// Who reads the HTML: a browser (one self-contained XHTML file, the map's pictures inline as
// data: PNGs, a style sheet for screen and print), or Qt's rich text for the PDF (the map's
// pictures named by mapImageName, given to the document as resources).
enum class HtmlFor { Browser, RichText };

QByteArray reportHtml(const ReportData& data, const LangStrings& texts, const ReportLook& look,
                      HtmlFor target);

// The map's pictures, one per /24 of the plant, `scale` pixels per unit of the map's layout.
std::vector<QImage> reportMapImages(const ReportData& data, const ReportLook& look, qreal scale);
QString mapImageName(std::size_t block);

// The line the report's pages are headed with: its title, the plant and the date.
QString reportHeading(const ReportData& data, const LangStrings& texts);

// Text from a converter or a file as it may be shown: control characters and characters no
// document may hold become escapes, so nothing in it can steer what shows it.
QString visibleText(const QString& text);

} // namespace velmarix::report
