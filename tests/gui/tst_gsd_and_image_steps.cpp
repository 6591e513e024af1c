/*
 * Clicks the GSD and Update Device buttons of a real main window and checks what reaches the disk,
 * the journal and the user. Each test starts an ActiveProject in a temporary program folder, and
 * its fake prompts supply the answers and record what was asked or reported. Answers must be in
 * place before the click, because click() returns only when the whole step is over. Where Update
 * Device may open its modal dialog, whenShown() is set up first; its action notes what it saw and
 * closes the dialog, and the checks follow after the click.
 */
#include "ConfiguratorFixture.h"
#include "JournalEntries.h"
#include "gui/TFBootTCP.h"

#include "gsd/GsdWriter.h"
#include "gui/TLbButton.h"
#include "steps/DeviceImageUnit.h"

#include <QCryptographicHash>

#include <sys/stat.h>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// The two counts differ on purpose: the GSD swaps In and Out, and equal numbers would hide a
// missing swap.
const QByteArray kCounts = "<Par_Gen><PROFIBUS_SLAVE_NB_IN>20</PROFIBUS_SLAVE_NB_IN>"
                           "<PROFIBUS_SLAVE_NB_OUT>100</PROFIBUS_SLAVE_NB_OUT></Par_Gen>";

} // namespace

class TestGsdAndImageSteps : public QObject {
    Q_OBJECT
private slots:
    void gsdWritesTheFile_data();
    void gsdWritesTheFile();
    void gsdAsksBeforeOverwriting();
    void gsdIsRecordedBeforeItIsWritten_data();
    void gsdIsRecordedBeforeItIsWritten();
    void gsdNeedsParGen();
    void gsdCancelledWritesNothing();
    void gsdWithNotWellFormedParGen();
    void updateDeviceWritesTheImageFirst();
    void updateDeviceWithoutANewImage_data();
    void updateDeviceWithoutANewImage();
    void updateDeviceAsksBeforeAnImageOfDefaults_data();
    void updateDeviceAsksBeforeAnImageOfDefaults();
};

void TestGsdAndImageSteps::gsdWritesTheFile_data() {
    QTest::addColumn<QByteArray>("parGen");
    QTest::addColumn<QString>("typed"); // the name given in the save dialog
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("gsd");
    // Out 100 is the GSD's input, In 20 its output.
    QTest::newRow("both counts, name without extension") << kCounts << "Conv"
                                                         << "Conv.gsd" << buildGsdText(100, 20);
    // An extension that was typed is not doubled: "a.gsd" stays "a.gsd", where "Conv" above
    // becomes "Conv.gsd". The missing In count ends up as the output of 0.
    QTest::newRow("no In count is 0, name with extension")
        << QByteArray("<Par_Gen><PROFIBUS_SLAVE_NB_OUT>64</PROFIBUS_SLAVE_NB_OUT></Par_Gen>")
        << "a.gsd"
        << "a.gsd" << buildGsdText(64, 0);
}

void TestGsdAndImageSteps::gsdWritesTheFile() {
    QFETCH(QByteArray, parGen);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    ActiveProject p(parGen);
    QTemporaryDir out;
    p.prompts.fileNames = {out.path() + "/" + typed};
    p.window->Btn_PROFIBUS_GSD->click();
    // The dialog starts in the configuration's own folder, though the file then goes wherever the
    // user chose.
    QCOMPARE(p.prompts.saveDialogs,
             QStringList{p.path("PROJECTS/P") + " | Generic Station Description (*.gsd)"});
    // Compares the whole listing, so a second file under the name as typed would fail the test
    // too.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    QFile f(out.path() + "/" + written);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QTEST(f.readAll(), "gsd");
    QVERIFY(p.prompts.errors.isEmpty());
    QVERIFY(p.prompts.questions.isEmpty());
}

void TestGsdAndImageSteps::gsdIsRecordedBeforeItIsWritten_data() {
    QTest::addColumn<bool>("recordable");
    QTest::newRow("recorded, then written") << true;
    QTest::newRow("a FIFO for a journal: not written") << false;
}

void TestGsdAndImageSteps::gsdIsRecordedBeforeItIsWritten() {
    QFETCH(bool, recordable);
    ActiveProject p(kCounts);
    // Made in both cases, so that the journal itself is the only difference between the two rows.
    QVERIFY(QDir().mkpath(p.path("HISTORY")));
    if (!recordable)
        QCOMPARE(::mkfifo(QFile::encodeName(p.path("HISTORY/journal.jsonl")).constData(), 0600), 0);
    QTemporaryDir out;
    p.prompts.fileNames = {out.path() + "/Conv"};
    p.window->Btn_PROFIBUS_GSD->click();
    if (!recordable) {
        // The entry comes before the file, so a journal that cannot take it stops the step: one
        // error naming the journal, and no GSD in the chosen folder.
        QCOMPARE(p.prompts.errors.size(), 1);
        QVERIFY2(p.prompts.errors.front().contains("journal.jsonl"),
                 qPrintable(p.prompts.errors.front()));
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
        return;
    }
    QVERIFY(p.prompts.errors.isEmpty());
    const QList<QJsonObject> entries = testing::journalEntries(p.path(""));
    QCOMPARE(entries.size(), 1);
    const QJsonObject& gsd = entries[0];
    QCOMPARE(gsd["kind"].toString(), QStringLiteral("gsd_written"));
    QCOMPARE(gsd["configuration"].toString(), QStringLiteral("P"));
    // The entry holds the name the file really got, with the extension added to the typed "Conv".
    QCOMPARE(gsd["path"].toString(), QDir::toNativeSeparators(out.path() + "/Conv.gsd"));
    // The configuration's view: In 20, Out 100.
    QCOMPARE(gsd["bytes_in"].toInt(), 20);
    QCOMPARE(gsd["bytes_out"].toInt(), 100);
    // The file's view is the reverse of the entry's: input 100 and output 20 here, against
    // bytes_in 20 and bytes_out 100 above. Size and hash are those of this text, so the entry can
    // be matched to the file later.
    const QByteArray text = buildGsdText(100, 20);
    QCOMPARE(gsd["file_bytes"].toInt(), text.size());
    QCOMPARE(
        gsd["sha256"].toString(),
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
}

void TestGsdAndImageSteps::gsdAsksBeforeOverwriting() {
    ActiveProject p(kCounts);
    QTemporaryDir out;
    // The upper-case extension must be recognised. Were ".gsd" added to it, the name would be a
    // new one and no question would be asked.
    const QString existing = out.path() + "/Conv.GSD";
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // Two clicks, each using up one file name and one answer: first "no", then "yes".
    p.prompts.fileNames = {existing, existing};
    p.prompts.answers = {false, true};
    p.window->Btn_PROFIBUS_GSD->click();
    QCOMPARE(p.prompts.questions,
             QStringList{"File already exists! Do you want to overwrite the file?"});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    // Closed before the second click, since a QFile that is still open cannot be opened again to
    // read the new content.
    old.close();

    p.window->Btn_PROFIBUS_GSD->click();
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), buildGsdText(100, 20));
}

void TestGsdAndImageSteps::gsdNeedsParGen() {
    // The default argument is a null array, for which the fixture writes no ParGen.xml; an empty
    // but non-null one would create an empty file.
    ActiveProject p;
    p.window->Btn_PROFIBUS_GSD->click();
    QCOMPARE(
        p.prompts.errors,
        QStringList{
            "Error! Please set the Set Communication Parameter before to create the GSD file"});
    QVERIFY(p.prompts.saveDialogs.isEmpty());
}

void TestGsdAndImageSteps::gsdCancelledWritesNothing() {
    ActiveProject p(kCounts);
    // A null name is what Qt's save dialog returns when the user cancels.
    p.prompts.fileNames = {QString()};
    p.window->Btn_PROFIBUS_GSD->click();
    QCOMPARE(p.prompts.saveDialogs.size(), 1);
    QVERIFY(p.prompts.errors.isEmpty());
    // Looks in the folder the dialog starts in, where a file written in spite of the cancel would
    // most likely land. Folders such as bin are not listed.
    QCOMPARE(QDir(p.path("PROJECTS/P")).entryList(QDir::Files), QStringList{"ParGen.xml"});
}

void TestGsdAndImageSteps::gsdWithNotWellFormedParGen() {
    // The root element is never closed. The error comes before the save dialog, so the user is not
    // asked for a name in vain.
    ActiveProject p("<Par_Gen>");
    p.window->Btn_PROFIBUS_GSD->click();
    QCOMPARE(p.prompts.errors.size(), 1);
    QVERIFY(p.prompts.saveDialogs.isEmpty());
}

void TestGsdAndImageSteps::updateDeviceWritesTheImageFirst() {
    ActiveProject p("<Par_Gen></Par_Gen>");
    QByteArray imageWhenOpened;
    // Update Device opens only once the image is on disk.
    whenShown(p.window->bootTcpDialog(), [&] {
        imageWhenOpened = p.read("PROJECTS/P/bin/bank.bin");
        p.window->bootTcpDialog()->reject();
    });
    p.window->Btn_CreateBin->click();
    QCOMPARE(imageWhenOpened.size(), 2048);
    // A ParGen.xml without any field gives the image of defaults, so it ends in the same four
    // bytes as the defaults in the question test below.
    QCOMPARE(imageWhenOpened.right(4), QByteArray::fromHex("CC110000"));
    QVERIFY(p.prompts.errors.isEmpty());
}

void TestGsdAndImageSteps::updateDeviceWithoutANewImage_data() {
    QTest::addColumn<QByteArray>("parGen"); // null: none
    QTest::addColumn<bool>("binFolder");    // the configuration's bin/ is there
    QTest::addColumn<QString>("told");      // what the one error names
    QTest::addColumn<QString>("absent");    // what is still not there afterwards
    QTest::newRow("ParGen.xml not well formed")
        << QByteArray("<Par_Gen><PROFINET_IP1>") << true << "ParGen.xml"
        << "PROJECTS/P/bin/bank.bin";
    // With no ParGen.xml the user is first asked about an image of defaults. The answer is yes, so
    // the one error left is that of the write, and the missing bin folder is not created on the
    // way.
    QTest::newRow("image cannot be written") << QByteArray() << false << "bank.bin"
                                             << "PROJECTS/P/bin";
}

void TestGsdAndImageSteps::updateDeviceWithoutANewImage() {
    QFETCH(QByteArray, parGen);
    QFETCH(bool, binFolder);
    QFETCH(QString, told);
    QFETCH(QString, absent);
    ActiveProject p(parGen);
    p.prompts.answers = {true}; // an image of defaults, if asked
    if (!binFolder)
        QVERIFY(QDir(p.path("PROJECTS/P/bin")).removeRecursively());
    bool opened = false;
    whenShown(p.window->bootTcpDialog(), [&] {
        opened = true;
        // Not expected to run, but if the dialog did open, closing it lets the test fail instead
        // of hanging.
        p.window->bootTcpDialog()->reject();
    });
    p.window->Btn_CreateBin->click();
    QCOMPARE(p.prompts.errors.size(), 1);
    QVERIFY2(p.prompts.errors.front().contains(told), qPrintable(p.prompts.errors.front()));
    QVERIFY(!opened); // no stale image reaches the updater
    QVERIFY(!QFileInfo::exists(p.path(absent)));
}

void TestGsdAndImageSteps::updateDeviceAsksBeforeAnImageOfDefaults_data() {
    QTest::addColumn<QByteArray>("parGen"); // null: none
    QTest::addColumn<QString>("told");      // what the question names
    QTest::addColumn<QByteArray>("checksum");
    QTest::addColumn<bool>("answer");
    // Without ParGen.xml the image carries the reset values; a file read as defaults, the
    // defaults.
    const QByteArray reset = QByteArray::fromHex("32030000");
    const QByteArray defaults = QByteArray::fromHex("CC110000");
    // Each of the three files is tried with both answers, six rows in all; the answer is part of
    // the row's name because names should differ.
    for (const bool answer : {true, false}) {
        const char* said = answer ? "yes" : "no";
        QTest::addRow("no ParGen.xml, %s", said)
            << QByteArray() << "There is no ParGen.xml" << reset << answer;
        // Both this file and the next are well-formed XML, but something stands before the root
        // element. The 10 in them is not taken over, which is why the user is asked and the image
        // holds defaults.
        QTest::addRow("declaration first, %s", said)
            << QByteArray("<?xml version=\"1.0\"?><Par_Gen><PROFINET_IP1>10</PROFINET_IP1>"
                          "</Par_Gen>")
            << "could not be read" << defaults << answer;
        QTest::addRow("comment first, %s", said)
            << QByteArray("<!-- mine --><Par_Gen><PROFINET_IP1>10</PROFINET_IP1></Par_Gen>")
            << "could not be read" << defaults << answer;
    }
}

// The image is built as ever, but an image of nothing but defaults only once the user says so.
void TestGsdAndImageSteps::updateDeviceAsksBeforeAnImageOfDefaults() {
    QFETCH(QByteArray, parGen);
    QFETCH(QString, told);
    QFETCH(QByteArray, checksum);
    QFETCH(bool, answer);
    ActiveProject p(parGen);
    p.prompts.answers = {answer};
    bool opened = false;
    whenShown(p.window->bootTcpDialog(), [&] {
        opened = true;
        p.window->bootTcpDialog()->reject();
    });
    p.window->Btn_CreateBin->click();
    // Asked exactly once whatever the answer, and a "no" is not an error: the dialog stays shut
    // and no bank.bin is left behind.
    QCOMPARE(p.prompts.questions.size(), 1);
    QVERIFY2(p.prompts.questions.front().contains(told), qPrintable(p.prompts.questions.front()));
    QVERIFY(p.prompts.errors.isEmpty());
    QCOMPARE(opened, answer);
    QCOMPARE(QFileInfo::exists(p.path("PROJECTS/P/bin/bank.bin")), answer);
    // The last four bytes tell the two kinds of image apart: 32030000 for the reset values,
    // CC110000 for the defaults.
    if (answer)
        QCOMPARE(p.read("PROJECTS/P/bin/bank.bin").right(4), checksum);
}

// The window and its dialogs are widgets and need a QApplication, which the guiless main used by
// the fleet tests does not create.
QTEST_MAIN(TestGsdAndImageSteps)
#include "tst_gsd_and_image_steps.moc"
