// Draws the configurator's icon as PNG files of the usual sizes: make_icons OUTPUT_FOLDER.
// The same picture as the About box's logo, so there is one drawing of it.

#include "gui/ButtonPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Pictures need a platform; the build has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_icons OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = out.filePath(QStringLiteral("%1x%1").arg(size));
        QDir().mkpath(folder);
        // Pictures are drawn at twice their logical size; each file is its folder's size.
        if (!velmarix::gui::drawPicture(velmarix::gui::Picture::Logo, size / 2)
                 .save(folder + QStringLiteral("/velmarix.png"), "PNG"))
            return 1;
    }
    return 0;
}
