/*
 * Draws the key to the map's colours as a column of lines, one for each state from windowStates().
 * lineHeight() sets the pitch and swatchRect() places each swatch by it; painting and the size
 * hints use the same two, so a change to the pitch moves the drawing and the reserved height
 * together.
 */
#include "gui/plant/PlantMapLegend.h"

#include "gui/Look.h"
#include "gui/plant/PlantStateLook.h"
#include "localisation/LangStrings.h"
#include "report/PlantMap.h"

#include <QPainter>

#include <algorithm>

namespace velmarix::gui {

namespace {

constexpr int Cell = report::PlantMapLayout::Cell;
constexpr int Margin = report::PlantMapLayout::Margin;

} // namespace

PlantMapLegend::PlantMapLegend(const LangStrings& texts, QWidget* parent)
    : QWidget(parent), texts_(texts), states_(windowStates()) {
    setFont(look::baseFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int PlantMapLegend::lineHeight() const {
    // The 4 extra pixels keep neighbouring swatches apart even when the font is lower than a cell.
    return std::max(Cell, fontMetrics().height()) + 4;
}

QRect PlantMapLegend::swatchRect(PlantState state) const {
    const qsizetype at = states_.indexOf(state);
    if (at < 0)
        return {};
    const int top = Margin + static_cast<int>(at) * lineHeight() + (lineHeight() - Cell) / 2;
    return {Margin, top, Cell, Cell};
}

QSize PlantMapLegend::sizeHint() const {
    int widest = 0;
    for (const PlantState state : states_)
        widest = std::max(widest, fontMetrics().horizontalAdvance(stateWord(state, texts_)));
    // Three margins: left of the swatch, between swatch and mark, and after the word. 16 is the
    // mark's width and 4 the gap to the word, matching the 20 that paintEvent indents the text.
    return {Margin * 3 + Cell + 16 + 4 + widest,
            Margin * 2 + static_cast<int>(states_.size()) * lineHeight()};
}

QSize PlantMapLegend::minimumSizeHint() const {
    return {Margin * 3 + Cell + 16, sizeHint().height()};
}

void PlantMapLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), look::Background);
    for (const PlantState state : states_) {
        const QRect swatch = swatchRect(state);
        // The cell as the map fills it, and the mark the table shows beside the word.
        p.fillRect(swatch, stateColour(state));
        p.setPen(look::Text);
        // drawRect's one-pixel outline reaches one pixel past the rectangle's width and height, so
        // shrinking it keeps the frame inside the swatch.
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
        const QRect line(swatch.right() + Margin, swatch.center().y() - lineHeight() / 2,
                         width() - swatch.right() - Margin, lineHeight());
        stateIcon(state).paint(&p, QRect(line.left(), line.center().y() - 8, 16, 16));
        p.drawText(line.adjusted(20, 0, 0, 0),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(stateWord(state, texts_), Qt::ElideRight,
                                            std::max(0, line.width() - 20)));
    }
}

} // namespace velmarix::gui
