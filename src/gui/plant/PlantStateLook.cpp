/*
 * Gives the colour and the 16-pixel icon that stand for a plant state. The colour is the report's
 * own, so window and report agree, and stateIcon draws a white mark, chosen by the state's row,
 * over a disc of that colour.
 */
#include "gui/plant/PlantStateLook.h"

#include "report/ReportColours.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmarix::gui {

QColor stateColour(PlantState state) {
    return report::reportStateColour(state);
}

QIcon stateIcon(PlantState state) {
    constexpr int s = 16;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Darker than the table's colour, so the white mark stands out on it.
    const QColor colour = stateColour(state).darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (stateRow(state).mark) {
    case StateMark::Tick: {
        QPainterPath path;
        path.moveTo(4.5, 8.5);
        path.lineTo(7, 11);
        path.lineTo(11.5, 5);
        p.drawPath(path);
        break;
    }
    case StateMark::Plus:
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case StateMark::Cross:
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case StateMark::Dash:
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case StateMark::Bang:
        p.drawLine(QPointF(8, 4), QPointF(8, 9));
        // The 2-wide pen has round caps, so a single point comes out as a round dot and not as a
        // lone square pixel.
        p.drawPoint(QPointF(8, 12));
        break;
    case StateMark::Ring:
        p.drawEllipse(QRectF(5, 5, 6, 6));
        break;
    case StateMark::Dot:
        p.drawPoint(QPointF(8, 8));
        break;
    }
    return QIcon(pixmap);
}

} // namespace velmarix::gui
