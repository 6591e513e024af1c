// Which BMP headers may be decoded as a language's flag: crafted headers, no pictures decoded.

#include "localisation/FlagPicture.h"

#include <QTest>

using namespace velmarix;

namespace {

// Writes the lowest byte first, the order in which BMP stores its numbers. Signed sizes come in
// cast to unsigned and keep their bit pattern, so -48 in four bytes becomes D0 FF FF FF.
QByteArray le(std::uint32_t value, int width) {
    QByteArray out;
    for (int i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The file header, then `header` as the DIB header; `declared` is what the file header says of
// its length, the real length when -1.
QByteArray bmpWith(const QByteArray& header, qint64 declared = -1) {
    const std::uint32_t length = declared < 0 ? static_cast<std::uint32_t>(header.size())
                                              : static_cast<std::uint32_t>(declared);
    // The file header takes 2 + 4 + 4 + 4 = 14 bytes. The first four bytes of `header`, its own
    // length, are swapped for `length`, so a row can claim a length the bytes don't have.
    return "BM" + le(14 + header.size(), 4) + le(0, 4) + le(14 + header.size(), 4) + le(length, 4) +
           header.mid(4);
}

// A Windows-style info header of `length` bytes: 8-bit RLE-compressed rows.
QByteArray infoHeader(qint32 width, qint32 height, int length = 40) {
    QByteArray h = le(static_cast<std::uint32_t>(length), 4) +
                   le(static_cast<std::uint32_t>(width), 4) +
                   le(static_cast<std::uint32_t>(height), 4) + le(1, 2) + le(8, 2) + le(1, 4);
    // The fields above fill 20 bytes and zeros fill the rest, so `length` must be at least 20 or
    // the resize would cut fields off.
    h.resize(length, '\0');
    return h;
}

// The OS/2 core header: 16-bit unsigned sizes.
QByteArray coreHeader(quint16 width, quint16 height) {
    return le(12, 4) + le(width, 2) + le(height, 2) + le(1, 2) + le(8, 2);
}

} // namespace

class TestFlagPicture : public QObject {
    Q_OBJECT
private slots:
    void headers_data();
    void headers();
};

// A size may be readable and still be too large for a flag: 256 is the last side length accepted,
// and 257 keeps its size but gives false. QSize() is -1 x -1, which headers() takes as "no size
// expected".
void TestFlagPicture::headers_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // empty: no BMP header
    QTest::addColumn<bool>("flag");

    QTest::newRow("a flag") << bmpWith(infoHeader(48, 48)) << QSize(48, 48) << true;
    QTest::newRow("top-down") << bmpWith(infoHeader(48, -48)) << QSize(48, 48) << true;
    QTest::newRow("largest flag") << bmpWith(infoHeader(256, -256)) << QSize(256, 256) << true;
    QTest::newRow("one pixel") << bmpWith(infoHeader(1, 1)) << QSize(1, 1) << true;
    QTest::newRow("one too wide") << bmpWith(infoHeader(257, 48)) << QSize(257, 48) << false;
    QTest::newRow("one too high") << bmpWith(infoHeader(48, 257)) << QSize(48, 257) << false;
    QTest::newRow("one too high top-down")
        << bmpWith(infoHeader(48, -257)) << QSize(48, 257) << false;
    // A few bytes of run-length rows that would unpack to 31 million pixels.
    QTest::newRow("5600 x 5600 in a few bytes")
        << bmpWith(infoHeader(5600, 5600)) + QByteArray("\0\0\0\0\0\x01", 6) << QSize(5600, 5600)
        << false;
    // -2147483648 has no positive counterpart in 32 bits, so it can't be turned into a height.
    QTest::newRow("highest top-down") << bmpWith(infoHeader(48, INT32_MIN)) << QSize() << false;
    QTest::newRow("negative width") << bmpWith(infoHeader(-48, 48)) << QSize() << false;
    QTest::newRow("no width") << bmpWith(infoHeader(0, 48)) << QSize() << false;
    QTest::newRow("no height") << bmpWith(infoHeader(48, 0)) << QSize() << false;
    QTest::newRow("widest") << bmpWith(infoHeader(INT32_MAX, 1)) << QSize(INT32_MAX, 1) << false;
    QTest::newRow("Windows 4 header") << bmpWith(infoHeader(48, 48, 108)) << QSize(48, 48) << true;
    QTest::newRow("Windows 5 header")
        << bmpWith(infoHeader(300, 48, 124)) << QSize(300, 48) << false;
    QTest::newRow("OS/2 2 header") << bmpWith(infoHeader(32, 24, 64)) << QSize(32, 24) << true;
    QTest::newRow("core header") << bmpWith(coreHeader(48, 48)) << QSize(48, 48) << true;
    // Read as signed 16-bit numbers these sizes would be -1; the row expects 65535.
    QTest::newRow("core header, 16-bit sizes")
        << bmpWith(coreHeader(0xFFFF, 0xFFFF)) << QSize(0xFFFF, 0xFFFF) << false;
    QTest::newRow("core header, no height") << bmpWith(coreHeader(48, 0)) << QSize() << false;
    QTest::newRow("unknown header length") << bmpWith(infoHeader(48, 48, 44)) << QSize() << false;
    // 124 is a length accepted above, but only 40 header bytes follow the 14 of the file header.
    QTest::newRow("header longer than the file")
        << bmpWith(infoHeader(48, 48), 124) << QSize() << false;
    // 30 bytes still include width and height, at offsets 18 to 25, but only 16 of the 40 header
    // bytes are there.
    QTest::newRow("header cut short") << bmpWith(infoHeader(48, 48)).left(30) << QSize() << false;
    QTest::newRow("file header only") << bmpWith(infoHeader(48, 48)).left(14) << QSize() << false;
    QTest::newRow("empty") << QByteArray() << QSize() << false;
    QByteArray png = bmpWith(infoHeader(48, 48));
    png.replace(0, 2, "\x89P");
    QTest::newRow("not BM") << png << QSize() << false;
    QTest::newRow("lower case bm") << "bm" + bmpWith(infoHeader(48, 48)).mid(2) << QSize() << false;
}

void TestFlagPicture::headers() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const std::optional<QSize> declared = bmpPictureSize(bytes);
    QCOMPARE(declared.has_value(), !size.isEmpty());
    // Dereferencing an empty optional is undefined, so the sizes are compared only when there is
    // one.
    if (declared)
        QCOMPARE(*declared, size);
    QTEST(isFlagPicture(bytes), "flag");
}

QTEST_GUILESS_MAIN(TestFlagPicture)
#include "tst_flag_picture.moc"
