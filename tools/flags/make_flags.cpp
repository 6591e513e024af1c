// Draws the flags of the shipped languages, 48 x 48 BMP files, into the folder given:
// make_flags OUTPUT_FOLDER. Run by the build, so no picture is kept in the sources.

#include "ShippedLanguages.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

namespace {

// Side of the square picture in pixels. kField is placed for it by hand: 1.5 + 45 + 1.5 makes 48
// across, so a change here alone leaves the field off centre.
constexpr int kSize = 48;
// The flag's field inside the square, 3:2, on the windows' background.
const QRectF kField(1.5, 8.5, 45, 30);
const QColor kBackground(248, 247, 237);

// Splits kField into equal bands in list order, left to right when vertical, else top to bottom.
// Three vertical colours give bands 15 wide starting at x = 1.5, 16.5 and 31.5.
void stripes(QPainter& p, const std::initializer_list<QColor>& colours, bool vertical) {
    const qreal count = static_cast<qreal>(colours.size());
    qreal i = 0;
    for (const QColor& c : colours) {
        QRectF band = kField;
        if (vertical) {
            // The position comes before the size because setLeft moves one edge and keeps the
            // right one. With the width set first, the second of three bands would shrink to
            // nothing.
            band.setLeft(kField.left() + kField.width() * i / count);
            band.setWidth(kField.width() / count);
        } else {
            band.setTop(kField.top() + kField.height() * i / count);
            band.setHeight(kField.height() / count);
        }
        p.fillRect(band, c);
        ++i;
    }
}

void english(QPainter& p) {
    const QColor blue(1, 33, 105), red(200, 16, 46);
    p.fillRect(kField, blue);
    // Painted from back to front, each shape covering the one before. The saved state keeps the
    // clip from reaching the outline that drawFlag adds afterwards.
    p.save();
    // Without the clip the ends of the thick diagonals would stick out past the corners of the
    // field.
    p.setClipRect(kField);
    p.setPen(QPen(Qt::white, 6));
    p.drawLine(kField.topLeft(), kField.bottomRight());
    p.drawLine(kField.bottomLeft(), kField.topRight());
    p.setPen(QPen(red, 2));
    p.drawLine(kField.topLeft(), kField.bottomRight());
    p.drawLine(kField.bottomLeft(), kField.topRight());
    const QPointF centre = kField.center();
    p.fillRect(QRectF(kField.left(), centre.y() - 5, kField.width(), 10), Qt::white);
    p.fillRect(QRectF(centre.x() - 5, kField.top(), 10, kField.height()), Qt::white);
    // A red bar 6 wide on a white one 10 wide leaves a white edge of 2 on each side.
    p.fillRect(QRectF(kField.left(), centre.y() - 3, kField.width(), 6), red);
    p.fillRect(QRectF(centre.x() - 3, kField.top(), 6, kField.height()), red);
    p.restore();
}

void spanish(QPainter& p) {
    const QColor red(170, 21, 27), yellow(241, 191, 0);
    p.fillRect(kField, red);
    // Of the 30 units of height, red keeps 7.5 at the top and bottom and yellow takes the middle
    // 15.
    p.fillRect(QRectF(kField.left(), kField.top() + kField.height() / 4, kField.width(),
                      kField.height() / 2),
               yellow);
}

// A globe: for a language that brings no flag of its own.
void defaultFlag(QPainter& p) {
    p.fillRect(kField, QColor(214, 222, 232));
    const QPointF centre = kField.center();
    const qreal r = 11;
    p.setPen(QPen(QColor(40, 96, 160), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    p.drawEllipse(centre, r / 2.2, r);
    p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
    p.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
    // At half the radius from the centre a circle is about 0.87 r wide on each side, since the
    // root of 1 - 0.25 is 0.866, so the line ends on the rim.
    p.drawLine(QPointF(centre.x() - r * 0.87, centre.y() - r / 2),
               QPointF(centre.x() + r * 0.87, centre.y() - r / 2));
    p.drawLine(QPointF(centre.x() - r * 0.87, centre.y() + r / 2),
               QPointF(centre.x() + r * 0.87, centre.y() + r / 2));
}

// Gives draw an antialiased painter on the plain background, then frames the field. False means
// the file could not be saved.
bool drawFlag(const QString& path, const std::function<void(QPainter&)>& draw) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        // The inner block ends the painter before the image is converted and saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        // Drawn last so the frame lies over the field's edges. Centred on x = 1.5, a pen 1 wide
        // covers exactly the pixel from 1 to 2, which keeps the line sharp.
        p.setPen(QPen(QColor(128, 128, 128), 1));
        // A brush left set by draw would fill the rectangle and hide the flag.
        p.setBrush(Qt::NoBrush);
        p.drawRect(kField);
    }
    return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

} // namespace

// Returns 2 for a wrong call, 1 at the first failure and 0 once all flags are written. Flags
// written before a failure stay in the folder.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: make_flags OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    // A drawing for each shipped language, found by name; a listed language without one stops
    // the build rather than ship without its flag.
    const std::map<std::string_view, std::function<void(QPainter&)>> drawings = {
        {"English", english},
        {"Italiano",
         [](QPainter& p) {
             stripes(p, {QColor(0, 146, 70), Qt::white, QColor(206, 43, 55)}, true);
         }},
        {"Deutsch",
         [](QPainter& p) {
             stripes(p, {Qt::black, QColor(221, 0, 0), QColor(255, 206, 0)}, false);
         }},
        {"Français",
         [](QPainter& p) {
             stripes(p, {QColor(0, 85, 164), Qt::white, QColor(239, 65, 53)}, true);
         }},
        {"Español", spanish},
    };
    const auto write = [&out](const QString& name, const std::function<void(QPainter&)>& draw) {
        const QString path = out.filePath(name + QStringLiteral(".bmp"));
        if (drawFlag(path, draw))
            return true;
        std::fprintf(stderr, "make_flags: cannot write %s\n", qPrintable(path));
        return false;
    };
    for (const char* name : velmarix::kShippedLanguages) {
        // The names are compared byte for byte, so an entry must match the spelling in the list
        // exactly, accents included.
        const auto drawing = drawings.find(name);
        if (drawing == drawings.end()) {
            std::fprintf(stderr, "make_flags: no flag drawn for the language %s\n", name);
            return 1;
        }
        if (!write(QString::fromUtf8(name), drawing->second))
            return 1;
    }
    return write(QStringLiteral("DefaultFlag"), defaultFlag) ? 0 : 1;
}
