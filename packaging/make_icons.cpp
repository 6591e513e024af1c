// Draws the configurator's icon as PNG files of the usual sizes, and as one Windows icon file
// holding several of them: make_icons OUTPUT_FOLDER.
// The same picture as the About box's logo, so there is one drawing of it.

#include "gui/ButtonPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

// An .ico file whose images are PNG (Windows Vista and later read them): a header, one entry per
// image, then the images.
QByteArray icoFile(const std::vector<std::pair<int, QByteArray>>& images) {
    QByteArray file;
    const auto add16 = [&](quint16 v) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        file.append(bytes, 2);
    };
    const auto add32 = [&](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        file.append(bytes, 4);
    };
    add16(0);
    add16(1); // an icon
    add16(static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (const auto& [size, png] : images) {
        file.append(static_cast<char>(size >= 256 ? 0 : size)); // 0 stands for 256
        file.append(static_cast<char>(size >= 256 ? 0 : size));
        file.append('\0'); // no palette
        file.append('\0');
        add16(1);  // colour planes
        add16(32); // bits per pixel
        add32(static_cast<quint32>(png.size()));
        add32(offset);
        offset += static_cast<quint32>(png.size());
    }
    for (const auto& image : images)
        file.append(image.second);
    return file;
}

} // namespace

int main(int argc, char* argv[]) {
    // Pictures need a platform; the build has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_icons OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    std::vector<std::pair<int, QByteArray>> forWindows;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = out.filePath(QStringLiteral("%1x%1").arg(size));
        QDir().mkpath(folder);
        // Pictures are drawn at twice their logical size; each file is its folder's size.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!velmarix::gui::drawPicture(velmarix::gui::Picture::Logo, size / 2)
                 .save(&buffer, "PNG"))
            return 1;
        QFile file(folder + QStringLiteral("/velmarix.png"));
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush())
            return 1;
        if (size != 64 && size != 128)
            forWindows.emplace_back(size, png);
    }
    QFile ico(out.filePath(QStringLiteral("velmarix.ico")));
    const QByteArray bytes = icoFile(forWindows);
    return ico.open(QIODevice::WriteOnly) && ico.write(bytes) == bytes.size() && ico.flush() ? 0
                                                                                             : 1;
}
