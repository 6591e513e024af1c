#include "gui/plant/PlantStateLook.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmarix::gui {

namespace {

enum class Mark { Tick, Cross, Dash, Bang, Ring, Dot };

Mark markOf(PlantState state) {
    switch (state) {
    case PlantState::Converter:
    case PlantState::InStep:
    case PlantState::Updated:
        return Mark::Tick;
    case PlantState::Failed:
    case PlantState::NotBuilt:
        return Mark::Cross;
    case PlantState::Silent:
    case PlantState::NotStarted:
        return Mark::Dash;
    case PlantState::Differs:
    case PlantState::WrittenNotVerified:
        return Mark::Bang;
    case PlantState::NoConverter:
    case PlantState::Busy: // there, but not read
        return Mark::Ring;
    default:
        return Mark::Dot;
    }
}

} // namespace

QColor stateColour(PlantState state) {
    switch (state) {
    case PlantState::Converter:
        return {52, 120, 200};
    case PlantState::InStep:
    case PlantState::Updated:
        return {46, 139, 87};
    case PlantState::Differs:
    case PlantState::WrittenNotVerified:
        return {230, 150, 20};
    case PlantState::Failed:
    case PlantState::NotBuilt:
        return {200, 50, 50};
    case PlantState::NoConverter:
        return {150, 110, 180};
    case PlantState::Silent:
        return {170, 170, 170};
    case PlantState::Busy:
        return {200, 175, 60};
    default:
        return {225, 225, 220};
    }
}

QIcon stateIcon(PlantState state) {
    constexpr int s = 16;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = stateColour(state).darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (markOf(state)) {
    case Mark::Tick: {
        QPainterPath path;
        path.moveTo(4.5, 8.5);
        path.lineTo(7, 11);
        path.lineTo(11.5, 5);
        p.drawPath(path);
        break;
    }
    case Mark::Cross:
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case Mark::Dash:
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case Mark::Bang:
        p.drawLine(QPointF(8, 4), QPointF(8, 9));
        p.drawPoint(QPointF(8, 12));
        break;
    case Mark::Ring:
        p.drawEllipse(QRectF(5, 5, 6, 6));
        break;
    case Mark::Dot:
        p.drawPoint(QPointF(8, 8));
        break;
    }
    return QIcon(pixmap);
}

} // namespace velmarix::gui
