/*
 * Builds 2048-byte device images from small ParGen.xml texts and compares them byte by byte with
 * expected values at fixed offsets. Most tests write the XML into a temporary project folder, let
 * DeviceImage::Make_Bin turn it into an image, and look at a slice of the result. The last four
 * bytes hold a checksum, the sum of the bytes before them, so a change to one field shows there
 * too. Other tests keep one DeviceImage over two builds, save it to disk, or hand images to the
 * layout table and inspectImage.
 */
#include "image/ImageInspect.h"
#include "pargen/ParGenFile.h"
#include "steps/DeviceImageUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

namespace {

// A project folder with its bin folder and, optionally, a ParGen.xml.
class ProjectFixture {
public:
    explicit ProjectFixture(const QByteArray& parGen = {}) {
        // Save_Bin does not make this folder itself, so the fixture has to.
        QDir().mkpath(dir.path() + "/bin");
        // Null and empty differ here: the default argument is null and leaves the project without
        // a ParGen.xml, while a non-null empty text would write an empty file.
        if (!parGen.isNull()) {
            QFile f(parGenPath());
            f.open(QIODevice::WriteOnly);
            f.write(parGen);
        }
    }
    QString parGenPath() const { return dir.path() + "/ParGen.xml"; }
    // Starts from a new DeviceImage on each call, so nothing carries over between builds. QVERIFY
    // cannot be used in a function that returns a value, so a failed build stops the whole program
    // through qFatal.
    QByteArray build() {
        DeviceImage image;
        const Status s = image.Make_Bin(parGenPath());
        if (!s.ok())
            qFatal("%s", qPrintable(s.error()));
        return image.image();
    }
    QTemporaryDir dir;
};

QByteArray parGen(const QByteArray& elements) {
    return "<Par_Gen>" + elements + "</Par_Gen>";
}

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// Reads the last four bytes, lowest first: 32 03 00 00 gives 0x0332, or 818. The casts to quint8
// keep bytes of 0x80 and above from turning negative before they are shifted.
quint32 storedChecksum(const QByteArray& image) {
    return quint32(quint8(image[2044])) | quint32(quint8(image[2045])) << 8 |
           quint32(quint8(image[2046])) << 16 | quint32(quint8(image[2047])) << 24;
}

} // namespace

class TestDeviceImage : public QObject {
    Q_OBJECT
private slots:
    void resetImageWithoutParGen();
    void imageWithEveryKeyAtItsDefault();
    void gateway_data();
    void gateway();
    void stationName_data();
    void stationName();
    void numbers_data();
    void numbers();
    void checksumIsPlainByteSum();
    void secondBuildLeavesNoTrace();
    void notWellFormedIsAnErrorAndKeepsImage();
    void saveBin();
    void layoutCoversTheImage();
    void inspectReportsFields();
};

// A missing ParGen.xml is no error: the build succeeds and gives a fixed image in which the
// network and station fields are zero.
void TestDeviceImage::resetImageWithoutParGen() {
    ProjectFixture p;
    const QByteArray image = p.build();
    QCOMPARE(image.size(), 2048);
    QByteArray head = hex("48E80100") + QByteArray(8, 0) + hex("80250000") + hex("0800") +
                      QByteArray(34, 0) + hex("1027") + hex("1127") + hex("1127") + hex("0000") +
                      hex("80250000") + hex("0800") + hex("0000");
    QCOMPARE(head.size(), 68);
    QCOMPARE(image.left(68), head);
    QCOMPARE(image.mid(68, 2044 - 68), QByteArray(2044 - 68, 0));
    QCOMPARE(image.right(4), hex("32030000"));
    // The bytes of the head add up to this: 305 + 165 + 8 + 55 + 56 + 56 + 165 + 8 = 818. The rest
    // of the image is zero and adds nothing.
    QCOMPARE(storedChecksum(image), 818u);
}

// A ParGen.xml without keys is not the same as no file: each missing key now puts its default into
// the image. The comment after the root element must not disturb the reading.
void TestDeviceImage::imageWithEveryKeyAtItsDefault() {
    ProjectFixture p("<Par_Gen></Par_Gen><!--SW_VERSION = 1.000-->");
    const QByteArray image = p.build();
    QCOMPARE(image.mid(40, 12), hex("C0A80005FFFFFF00FFFFFFFF"));
    QCOMPARE(image.mid(80, 16), QByteArray("devicename1") + QByteArray(5, 0));
    QCOMPARE(image.mid(116, 4), hex("F4000000"));
    QCOMPARE(image.mid(120, 4), hex("F4000000"));
    QCOMPARE(image.mid(129, 1), hex("0A"));
    // 0x11CC is 4556: the 818 of the reset image, plus 365 for the address, 765 for the mask, 1020
    // for the gateway, 1090 for the name, 244 twice for the byte counts and 10 for the slave id.
    QCOMPARE(image.right(4), hex("CC110000"));
    QCOMPARE(image.mid(436, 1476), QByteArray(1476, 0));
}

// The flag column carries the four gateway keys together with the flag element. Only a flag of 1
// lets the keys through; otherwise the field is FF FF FF FF, whatever the keys say.
void TestDeviceImage::gateway_data() {
    QTest::addColumn<QByteArray>("flag");
    QTest::addColumn<QByteArray>("octets");
    const QByteArray keys = "<PROFINET_GAT1>10</PROFINET_GAT1><PROFINET_GAT2>0</PROFINET_GAT2>"
                            "<PROFINET_GAT3>0</PROFINET_GAT3><PROFINET_GAT4>254</PROFINET_GAT4>";
    QTest::newRow("on") << keys + "<PROFINET_EN_GAT>1</PROFINET_EN_GAT>" << hex("0A0000FE");
    QTest::newRow("zero") << keys + "<PROFINET_EN_GAT>0</PROFINET_EN_GAT>" << hex("FFFFFFFF");
    QTest::newRow("empty") << keys + "<PROFINET_EN_GAT/>" << hex("FFFFFFFF");
    // The flag's text is not trimmed, so a blank before the 1 leaves the gateway off.
    QTest::newRow("blank before 1")
        << keys + "<PROFINET_EN_GAT> 1</PROFINET_EN_GAT>" << hex("FFFFFFFF");
    QTest::newRow("absent") << keys << hex("FFFFFFFF");
    // With the flag on, missing octets take their own defaults and give 192.168.0.1.
    QTest::newRow("on, keys missing")
        << QByteArray("<PROFINET_EN_GAT>1</PROFINET_EN_GAT>") << hex("C0A80001");
}

void TestDeviceImage::gateway() {
    QFETCH(QByteArray, flag);
    QFETCH(QByteArray, octets);
    ProjectFixture p(parGen(flag));
    QCOMPARE(p.build().mid(48, 4), octets);
}

// The name field is 16 bytes at offset 80, filled up with zeros. An empty element means an empty
// name, while a missing one means the default name.
void TestDeviceImage::stationName_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("six characters") << QByteArray("<PROFINET_NAME_STA>plc-01</PROFINET_NAME_STA>")
                                    << QByteArray("plc-01") + QByteArray(10, 0);
    QTest::newRow("present but empty") << QByteArray("<PROFINET_NAME_STA/>") << QByteArray(16, 0);
    QTest::newRow("absent") << QByteArray() << QByteArray("devicename1") + QByteArray(5, 0);
    // An element that holds a child instead of text is treated like a missing one.
    QTest::newRow("holding an element") << QByteArray("<PROFINET_NAME_STA><x/></PROFINET_NAME_STA>")
                                        << QByteArray("devicename1") + QByteArray(5, 0);
    // The UTF-8 text holds the characters U+00E9 and U+20AC. Only the low byte of each is stored,
    // so they become E9 and AC.
    QTest::newRow("low byte of each code unit")
        << QByteArray("<PROFINET_NAME_STA>\xC3\xA9\xE2\x82\xAC</PROFINET_NAME_STA>")
        << hex("E9AC") + QByteArray(14, 0);
    // A full field has no closing zero, so a reader of the image must stop after 16 bytes.
    QTest::newRow("sixteen fill the field")
        << QByteArray("<PROFINET_NAME_STA>abcdefghijklmnop</PROFINET_NAME_STA>")
        << QByteArray("abcdefghijklmnop");
    QTest::newRow("longer is cut at sixteen")
        << QByteArray("<PROFINET_NAME_STA>") + QByteArray(10000, 'z') + "</PROFINET_NAME_STA>"
        << QByteArray(16, 'z');
    QTest::newRow("blanks kept") << QByteArray("<PROFINET_NAME_STA> a </PROFINET_NAME_STA>")
                                 << QByteArray(" a ") + QByteArray(13, 0);
}

void TestDeviceImage::stationName() {
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, bytes);
    ProjectFixture p(parGen(element));
    const QByteArray image = p.build();
    QCOMPARE(image.mid(80, 16), bytes);
    QCOMPARE(image.mid(96, 4), QByteArray(4, 0)); // nothing past the field
}

// Each row sets one element and names the offset where its bytes must appear. Numbers that can be
// read are cut to the width of their field; text that cannot be read as a number gives the
// default.
void TestDeviceImage::numbers_data() {
    QTest::addColumn<QByteArray>("elements");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("letters in IP2 give its default")
        << QByteArray("<PROFINET_IP2>abc</PROFINET_IP2>") << 41 << hex("A8");
    QTest::newRow("byte keeps low bits: 256")
        << QByteArray("<PROFINET_IP1>256</PROFINET_IP1>") << 40 << hex("00");
    // 300 is 0x12C, and the one-byte field keeps 2C.
    QTest::newRow("byte keeps low bits: 300")
        << QByteArray("<PROFINET_SM1>300</PROFINET_SM1>") << 44 << hex("2C");
    QTest::newRow("byte keeps low bits: -1")
        << QByteArray("<PROFINET_IP4>-1</PROFINET_IP4>") << 43 << hex("FF");
    // A leading $ marks a hexadecimal number.
    QTest::newRow("hex octet") << QByteArray("<PROFINET_IP3>$7f</PROFINET_IP3>") << 42 << hex("7F");
    QTest::newRow("bytes out minus one")
        << QByteArray("<PROFIBUS_SLAVE_NB_OUT>-1</PROFIBUS_SLAVE_NB_OUT>") << 116
        << hex("FFFFFFFF");
    // 70000 is 0x11170, stored lowest byte first as 70 11 01 00.
    QTest::newRow("bytes in whole 32 bits")
        << QByteArray("<PROFIBUS_SLAVE_NB_IN>70000</PROFIBUS_SLAVE_NB_IN>") << 120
        << hex("70110100");
    // For a number, an empty element gives the default, unlike the station name, where empty stays
    // empty.
    QTest::newRow("empty bytes in gives 244")
        << QByteArray("<PROFIBUS_SLAVE_NB_IN></PROFIBUS_SLAVE_NB_IN>") << 120 << hex("F4000000");
    QTest::newRow("slave id 125") << QByteArray(
                                         "<PROFIBUS_SLAVE_ID_DEV>125</PROFIBUS_SLAVE_ID_DEV>")
                                  << 129 << hex("7D");
    // Too large for 32 bits, so it counts as unreadable and is not cut to its low byte.
    QTest::newRow("huge value gives default")
        << QByteArray("<PROFIBUS_SLAVE_ID_DEV>99999999999</PROFIBUS_SLAVE_ID_DEV>") << 129
        << hex("0A");
}

void TestDeviceImage::numbers() {
    QFETCH(QByteArray, elements);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    ProjectFixture p(parGen(elements));
    const QByteArray image = p.build();
    QCOMPARE(image.mid(offset, bytes.size()), bytes);
    QCOMPARE(storedChecksum(image), imageChecksum(image));
}

// Compares differences, so the rest of the image cancels out. Going from 255 to 256 turns the
// bytes FF 00 into 00 01, whose sum falls from 255 to 1; the checksum therefore drops by 254
// although the number grew.
void TestDeviceImage::checksumIsPlainByteSum() {
    ProjectFixture a(
        parGen("<PROFIBUS_SLAVE_ID_DEV>10</PROFIBUS_SLAVE_ID_DEV><PROFIBUS_SLAVE_NB_IN>255</"
               "PROFIBUS_SLAVE_NB_IN>"));
    ProjectFixture b(
        parGen("<PROFIBUS_SLAVE_ID_DEV>11</PROFIBUS_SLAVE_ID_DEV><PROFIBUS_SLAVE_NB_IN>255</"
               "PROFIBUS_SLAVE_NB_IN>"));
    ProjectFixture c(
        parGen("<PROFIBUS_SLAVE_ID_DEV>10</PROFIBUS_SLAVE_ID_DEV><PROFIBUS_SLAVE_NB_IN>256</"
               "PROFIBUS_SLAVE_NB_IN>"));
    const quint32 base = storedChecksum(a.build());
    QCOMPARE(storedChecksum(b.build()), base + 1);
    QCOMPARE(storedChecksum(c.build()), base - 254);
}

// Uses one DeviceImage for a 15-character name and then a 2-character one, so a byte left from the
// first build would show after "ab".
void TestDeviceImage::secondBuildLeavesNoTrace() {
    ProjectFixture p(parGen("<PROFINET_NAME_STA>a-long-name-xyz</PROFINET_NAME_STA>"));
    DeviceImage image;
    QVERIFY(image.Make_Bin(p.parGenPath()).ok());
    QFile f(p.parGenPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(parGen("<PROFINET_NAME_STA>ab</PROFINET_NAME_STA>"));
    // Closing writes out the buffered bytes; Make_Bin opens the file by its path and must find
    // them there.
    f.close();
    QVERIFY(image.Make_Bin(p.parGenPath()).ok());
    QCOMPARE(image.image().mid(80, 16), QByteArray("ab") + QByteArray(14, 0));

    // Fill_Image writes every byte whatever the buffer held.
    QByteArray buffer(4096, char(0x5A));
    // The result, 2044, is the offset of the checksum, but the checksum is written as well: the
    // next line compares all 2048 bytes.
    QCOMPARE(Fill_Image(image.record(), buffer, 0), 2044u);
    QCOMPARE(buffer.left(2048), image.image());
}

void TestDeviceImage::notWellFormedIsAnErrorAndKeepsImage() {
    ProjectFixture p(parGen("<PROFIBUS_SLAVE_ID_DEV>7</PROFIBUS_SLAVE_ID_DEV>"));
    DeviceImage image;
    QVERIFY(image.Make_Bin(p.parGenPath()).ok());
    const QByteArray before = image.image();
    QFile f(p.parGenPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The closing Par_Gen tag is missing. The slave id before it reads as 8, so taking over values
    // before the whole text is parsed would change the image.
    f.write("<Par_Gen><PROFIBUS_SLAVE_ID_DEV>8</PROFIBUS_SLAVE_ID_DEV>");
    f.close();
    const Status s = image.Make_Bin(p.parGenPath());
    QVERIFY(!s.ok());
    QVERIFY(!s.error().isEmpty());
    QCOMPARE(image.image(), before);
}

void TestDeviceImage::saveBin() {
    ProjectFixture p;
    DeviceImage image;
    QVERIFY(image.Make_Bin(p.parGenPath()).ok());
    QVERIFY(image.Save_Bin(p.dir.path()).ok());
    QFile f(bankBinPath(p.dir.path()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), image.image());

    // No bin folder: reported, nothing created.
    QTemporaryDir bare;
    // The image was built above, so the missing bin folder is the only reason left for this to
    // fail.
    const Status s = image.Save_Bin(bare.path());
    QVERIFY(!s.ok());
    QVERIFY(!QFileInfo::exists(bare.path() + "/bin"));
}

// Each field must start where the one before it ended, which rules out gaps and overlaps, and the
// lengths must add up to the whole image. Adding the settable flags counts the fields that can be
// set.
void TestDeviceImage::layoutCoversTheImage() {
    int offset = 0;
    int settable = 0;
    for (const ImageField& field : imageLayout()) {
        QCOMPARE(field.offset, offset);
        offset += field.length;
        settable += field.settable;
    }
    QCOMPARE(offset, 2048);
    QCOMPARE(settable, 7);
    auto at = [](const char* name) {
        for (const ImageField& f : imageLayout())
            if (f.name == QLatin1String(name))
                return f.offset;
        // An unknown name gives -1, which equals none of the offsets expected below.
        return -1;
    };
    QCOMPARE(at("Field_D31"), 128 + 4 * 31);
    QCOMPARE(at("Field_E15"), 240 + 4 * 15);
    QCOMPARE(at("Field_H16"), 348 + 4 * 16);
    QCOMPARE(at("Field_K"), 1912);
    QCOMPARE(at("Slave_ID"), 129);
}

void TestDeviceImage::inspectReportsFields() {
    ProjectFixture p(
        parGen("<PROFINET_IP1>10</PROFINET_IP1><PROFINET_NAME_STA>plc</PROFINET_NAME_STA>"
               "<PROFIBUS_SLAVE_NB_OUT>20</PROFIBUS_SLAVE_NB_OUT>"));
    QByteArray image = p.build();
    ImageReport r = inspectImage(image);
    QVERIFY(r.lengthOk);
    QVERIFY(r.checksumOk);
    // Only the first octet is in the XML; the other three are the defaults.
    QCOMPARE(r.ipAddress, (std::array<std::uint8_t, 4>{10, 168, 0, 5}));
    QCOMPARE(r.stationName, QByteArray("plc"));
    QCOMPARE(r.bytesOut, 20);
    QCOMPARE(r.bytesIn, 244);
    QCOMPARE(r.slaveId, 10);
    QVERIFY(r.changedFixedFields.isEmpty());

    // The bytes are changed without a new checksum, so the stored sum no longer fits. Field_K is
    // changed first, yet the report lists Field_A1 first, following the order of the layout.
    image[1912 + 3] = 1; // inside Field_K
    image[2] = 7;        // Field_A1
    r = inspectImage(image);
    QVERIFY(!r.checksumOk);
    QCOMPARE(r.changedFixedFields, (QStringList{"Field_A1", "Field_K"}));

    // Images that are too short, even empty ones, must come back as a report with lengthOk false.
    QVERIFY(!inspectImage(image.left(100)).lengthOk);
    QVERIFY(!inspectImage(QByteArray()).lengthOk);
}

QTEST_GUILESS_MAIN(TestDeviceImage)
#include "tst_device_image.moc"
