/*
 * Draws each picture with vector strokes on a transparent pixmap. drawPicture prepares the pixmap
 * and painter, and draw picks the shapes, with positions given as fractions of the side s so that
 * one description serves any size. Shapes are painted in order, later ones covering earlier ones,
 * and each sets the pen and brush it needs, because the painter keeps those of the shape before.
 */
#include "gui/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmarix::gui {

namespace {

const QColor kBlue(40, 96, 160);
const QColor kGreen(46, 139, 87);
const QColor kRed(190, 40, 40);
const QColor kOrange(230, 120, 20);
const QColor kPaper(255, 255, 255);

// A page with its top right corner cut off, from (0.62, 0.08) to (0.80, 0.26). It leaves its own
// pen and brush on the painter, so callers set theirs afterwards.
void sheet(QPainter& p, qreal s) {
    QPainterPath path;
    path.moveTo(0.22 * s, 0.08 * s);
    path.lineTo(0.62 * s, 0.08 * s);
    path.lineTo(0.80 * s, 0.26 * s);
    path.lineTo(0.80 * s, 0.92 * s);
    path.lineTo(0.22 * s, 0.92 * s);
    path.closeSubpath();
    p.setPen(QPen(kBlue, s / 16));
    p.setBrush(kPaper);
    p.drawPath(path);
}

void draw(QPainter& p, Picture picture, qreal s) {
    const qreal w = s / 12;
    switch (picture) {
    case Picture::NewConfiguration:
        sheet(p, s);
        p.setPen(QPen(kGreen, w * 1.4, Qt::SolidLine, Qt::RoundCap));
        // The plus is centred on the page, not the picture: 0.51 is midway between the page's
        // edges at 0.22 and 0.80.
        p.drawLine(QPointF(0.51 * s, 0.40 * s), QPointF(0.51 * s, 0.76 * s));
        p.drawLine(QPointF(0.33 * s, 0.58 * s), QPointF(0.69 * s, 0.58 * s));
        break;
    case Picture::OpenConfiguration: {
        p.setPen(QPen(kOrange.darker(130), w));
        p.setBrush(QColor(250, 200, 90));
        p.drawRect(QRectF(0.08 * s, 0.30 * s, 0.84 * s, 0.56 * s));
        // The tab reaches down to 0.32, just over the body's top edge at 0.30, so no gap shows
        // between them.
        p.drawRect(QRectF(0.08 * s, 0.20 * s, 0.34 * s, 0.12 * s));
        break;
    }
    case Picture::SetCommunication: {
        p.setPen(QPen(kBlue, w));
        p.setBrush(QColor(200, 220, 245));
        p.drawRect(QRectF(0.10 * s, 0.12 * s, 0.80 * s, 0.50 * s));
        p.drawLine(QPointF(0.5 * s, 0.62 * s), QPointF(0.5 * s, 0.80 * s));
        p.drawLine(QPointF(0.20 * s, 0.88 * s), QPointF(0.80 * s, 0.88 * s));
        p.drawLine(QPointF(0.5 * s, 0.80 * s), QPointF(0.5 * s, 0.88 * s));
        break;
    }
    case Picture::ProfibusGsd:
        sheet(p, s);
        p.setPen(QPen(kBlue, w * 0.8));
        // The lines fall at 0.40, 0.53, 0.66 and 0.79, inside the page, which ends at 0.92.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(0.32 * s, (0.40 + 0.13 * i) * s),
                       QPointF(0.70 * s, (0.40 + 0.13 * i) * s));
        break;
    case Picture::UpdateDevice: {
        p.setPen(QPen(kBlue, w));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(0.22 * s, 0.50 * s, 0.56 * s, 0.40 * s));
        p.setPen(QPen(kGreen, w * 1.4, Qt::SolidLine, Qt::RoundCap));
        // The arrow's tip stops at 0.42, above the box that begins at 0.50.
        p.drawLine(QPointF(0.5 * s, 0.06 * s), QPointF(0.5 * s, 0.40 * s));
        p.drawLine(QPointF(0.34 * s, 0.26 * s), QPointF(0.5 * s, 0.42 * s));
        p.drawLine(QPointF(0.66 * s, 0.26 * s), QPointF(0.5 * s, 0.42 * s));
        break;
    }
    case Picture::Information: {
        p.setPen(QPen(kBlue, w));
        p.setBrush(QColor(220, 232, 248));
        p.drawEllipse(QRectF(0.08 * s, 0.08 * s, 0.84 * s, 0.84 * s));
        p.setPen(QPen(kBlue, w * 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0.5 * s, 0.45 * s), QPointF(0.5 * s, 0.72 * s));
        // The round cap makes this point a round dot as wide as the pen.
        p.drawPoint(QPointF(0.5 * s, 0.30 * s));
        break;
    }
    case Picture::Options: {
        p.setPen(QPen(QColor(90, 90, 90), w * 1.5, Qt::SolidLine, Qt::RoundCap));
        // Eight teeth, 45 degrees apart. As y grows downwards, i = 2 gives the bottom one, from
        // (0.5, 0.76) to (0.5, 0.90).
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(0.5 * s + 0.26 * s * std::cos(a), 0.5 * s + 0.26 * s * std::sin(a)),
                       QPointF(0.5 * s + 0.40 * s * std::cos(a), 0.5 * s + 0.40 * s * std::sin(a)));
        }
        p.setPen(QPen(QColor(90, 90, 90), w));
        p.setBrush(QColor(200, 200, 200));
        // Drawn after the teeth to hide their inner ends: they start at radius 0.26, under this
        // disc of 0.27.
        p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.27 * s, 0.27 * s);
        // The hub is painted white, not cut out, so it stays white on a coloured button.
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.10 * s, 0.10 * s);
        break;
    }
    case Picture::Close:
    case Picture::Cancel:
        p.setPen(QPen(kRed, w * 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0.22 * s, 0.22 * s), QPointF(0.78 * s, 0.78 * s));
        p.drawLine(QPointF(0.78 * s, 0.22 * s), QPointF(0.22 * s, 0.78 * s));
        break;
    case Picture::Ok:
        p.setPen(QPen(kGreen, w * 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(0.18 * s, 0.52 * s), QPointF(0.42 * s, 0.76 * s),
                                  QPointF(0.82 * s, 0.26 * s)}));
        break;
    case Picture::Previous:
    case Picture::Next: {
        // A chevron pointing the way the pages turn.
        const qreal tip = picture == Picture::Next ? 0.72 : 0.28;
        // Previous mirrors Next about the middle: 1 - 0.72 = 0.28 for the tip and 1 - 0.36 = 0.64
        // for the back.
        const qreal back = picture == Picture::Next ? 0.36 : 0.64;
        p.setPen(QPen(kBlue, w * 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF(
            {QPointF(back * s, 0.2 * s), QPointF(tip * s, 0.5 * s), QPointF(back * s, 0.8 * s)}));
        break;
    }
    case Picture::Plant: {
        // A small map of converters: a grid of cells, some found, one differing.
        const QColor cells[9] = {
            kGreen, kBlue, kGreen, kBlue, kOrange, kGreen, QColor(170, 170, 170), kGreen, kBlue};
        p.setPen(Qt::NoPen);
        // i % 3 is the column and i / 3 the row: i = 4, the orange cell, starts at (0.38, 0.38). A
        // step of 0.28 with cells of 0.24 leaves gaps of 0.04, and the last cell ends at 0.90.
        for (int i = 0; i < 9; ++i) {
            p.setBrush(cells[i]);
            p.drawRoundedRect(QRectF((0.10 + 0.28 * (i % 3)) * s, (0.10 + 0.28 * (i / 3)) * s,
                                     0.24 * s, 0.24 * s),
                              s / 24, s / 24);
        }
        break;
    }
    case Picture::Logo: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The background fills the whole square, so the strokes that follow must come after it.
        p.drawRoundedRect(QRectF(0, 0, s, s), s / 8, s / 8);
        p.setPen(QPen(kPaper, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(0.22 * s, 0.26 * s), QPointF(0.5 * s, 0.76 * s),
                                  QPointF(0.78 * s, 0.26 * s)}));
        p.setPen(QPen(kOrange, s / 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0.22 * s, 0.86 * s), QPointF(0.78 * s, 0.86 * s));
        break;
    }
    }
}

} // namespace

// The size is in logical units: 32 gives a pixmap of 64 by 64 pixels that is shown as 32 by 32.
QPixmap drawPicture(Picture picture, int size) {
    const qreal ratio = 2.0; // sharp on high-density screens too
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter opens, so that draw can work in logical units from 0 to size.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until filled, and most pictures leave part of it bare.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, picture, size);
    return pixmap;
}

} // namespace velmarix::gui
