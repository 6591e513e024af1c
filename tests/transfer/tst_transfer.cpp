// The updater and the simulator against each other and against TFTP programs nobody here
// wrote (tftpd-hpa, curl), each server on a loopback address of its own.

#include "RequireEcho.h"
#include "TransferFixtures.h"
#include "UpdaterArgumentRefusals.h"

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmarix;

namespace {

// The macro must expand to a string literal, since QStringLiteral takes nothing else, so the path
// is fixed when the test is compiled.
const QString kUpdater = QStringLiteral(VELMARIX_UPDATER);

// A program folder as the configurator lays it out, with an image and, if given, firmware.
struct ProgramFolder {
    // Firmware is tested with isNull, not isEmpty: the default argument writes no file, while an
    // empty but non-null array would write a file of zero bytes. Nothing here creates the folders
    // in between, so writeFile has to.
    explicit ProgramFolder(const QByteArray& image, const QByteArray& firmware = {}) {
        writeFile(imagePath(), image);
        if (!firmware.isNull())
            writeFile(firmwarePath(), firmware);
    }
    // The blank in the folder name is there in every path handed over, so a program that split its
    // arguments at blanks would not find the image.
    QString imagePath() const { return dir.path() + "/PROJECTS/line 4/bin/bank.bin"; }
    QString firmwarePath() const { return dir.path() + "/MASTER/sim40853.sim"; }
    // The order is fixed: address, port, four flags, firmware, image. The flags must be parted by
    // single blanks, because split keeps empty parts and would shift the paths. The firmware path
    // is passed even when no such file was written, which the row for missing firmware relies on.
    QStringList arguments(const QString& address, const QString& flags) const {
        return QStringList{"--headless", address, "2007"} + flags.split(' ') +
               QStringList{firmwarePath(), imagePath()};
    }
    // Though declared last, it exists before the constructor's body asks for the paths. Its
    // destructor removes the folder, so a ProgramFolder must outlive the run that reads from it.
    QTemporaryDir dir;
};

} // namespace

// Qt Test runs the private slots one after another and uses a slot ending in _data only to fill
// the rows of its namesake. There are no fields: each test starts its own servers. Some share an
// address, so a server must be gone before the next test binds the same one.
class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void updaterToSimulator_data();
    void updaterToSimulator();
    void updaterToServersNobodyHereWrote_data();
    void updaterToServersNobodyHereWrote();
    void readBackThatDiffersFails();
    void silentDeviceFails();
    void wrongParameters_data();
    void wrongParameters();
    void simulatorWithCurl();
    void simulatorRefusesOddRequests_data();
    void simulatorRefusesOddRequests();
    void simulatorRetransmitsOnSilence();
    void filesThatAreNoRegularFilesAreRefused_data();
    void filesThatAreNoRegularFilesAreRefused();
    void cliPingAndUpdate();
    void programsTellTheirVersion_data();
    void programsTellTheirVersion();
    void theUpdaterWithoutADisplaySaysSo();
};

void TestTransfer::updaterToSimulator_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("withFirmware");
    QTest::addColumn<bool>("validImage");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("deviceHolds");
    QTest::addColumn<QString>("said");

    // Kept in name order, because the test compares it with a directory listing sorted by name.
    const QStringList both{"bank.bin", "sim40853.sim"};
    QTest::newRow("everything") << "FW FR PW PR" << true << true << 0 << both << "equal";
    QTest::newRow("image only") << "NO NO PW PR" << true << true << 0 << QStringList{"bank.bin"}
                                << "bank.bin on the device is equal";
    // Asking for firmware that is not there is no failure: the run mentions it, still sends the
    // image and ends with 0.
    QTest::newRow("firmware missing is skipped")
        << "FW FR PW PR" << false << true << 0 << QStringList{"bank.bin"} << "does not exist";
    // The firmware in this row is good and asked for, yet the device must stay empty: the image
    // has to be checked before the first file goes out.
    QTest::newRow("bad image: nothing is sent")
        << "FW FR PW PR" << true << false << 1 << QStringList{} << "checksum is wrong";
    QTest::newRow("nothing chosen")
        << "NO NO NO NO" << true << true << 0 << QStringList{} << "Nothing to do";
}

void TestTransfer::updaterToSimulator() {
    QFETCH(QString, flags);
    QFETCH(bool, withFirmware);
    QFETCH(bool, validImage);
    QFETCH(QStringList, deviceHolds);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.2"));
    // The fetched bool hides the function of the same name, hence the leading colons.
    QByteArray image = ::validImage();
    // Changing one byte without renewing the checksum is enough to make the image invalid while
    // its size stays right.
    if (!validImage)
        image[10] = static_cast<char>(image[10] + 1);
    const QByteArray firmware = firmwareBytes(100000);
    // The empty branch has to be QByteArray(), which is null, so that ProgramFolder writes no
    // firmware file.
    const ProgramFolder program(image, withFirmware ? firmware : QByteArray());

    const Finished run = runToEnd(kUpdater, program.arguments("127.0.0.2", flags));
    // QTEST compares with the row's exitCode column directly, so that column needs no QFETCH.
    QTEST(run.exitCode, "exitCode");
    QFETCH(QString, said);
    QVERIFY2(run.output.contains(said.toUtf8()), run.output.constData());
    // The full list is compared, so a leftover temporary file or an unexpected upload fails the
    // test as much as a missing file does.
    QStringList held = QDir(device.folder.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(held, deviceHolds);
    // Contents are compared only for files the row expects; that the others are absent is already
    // settled by the list.
    if (deviceHolds.contains("bank.bin"))
        QCOMPARE(readFile(device.folder.path() + "/bank.bin"), image);
    if (deviceHolds.contains("sim40853.sim"))
        QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
}

void TestTransfer::updaterToServersNobodyHereWrote_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("address");
    QTest::newRow("tftpd-hpa") << "tftpd-hpa"
                               << "127.0.0.3";
    QTest::newRow("atftpd") << "atftpd"
                            << "127.0.0.11";
}

// Image and firmware both ways, and what each server holds afterwards.
void TestTransfer::updaterToServersNobodyHereWrote() {
    QFETCH(QString, server);
    QFETCH(QString, address);
    Server tftpd;
    // The start functions return the reason they could not start the server, or an empty string. A
    // machine without that server skips the row instead of failing it.
    const QString notStarted =
        server == "atftpd" ? startAtftpd(tftpd, address) : startTftpdHpa(tftpd, address);
    if (!notStarted.isEmpty())
        QSKIP(qPrintable(notStarted));
    const QByteArray image = validImage(7);
    const QByteArray firmware = firmwareBytes(70000);
    const ProgramFolder program(image, firmware);
    const Finished run = runToEnd(kUpdater, program.arguments(address, "FW FR PW PR"));
    // Exit code 0 also covers both read-backs, since a file that differs makes the updater end
    // with 1, as readBackThatDiffersFails shows.
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(tftpd.folder.path() + "/bank.bin"), image);
    QCOMPARE(readFile(tftpd.folder.path() + "/sim40853.sim"), firmware);
}

void TestTransfer::readBackThatDiffersFails() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.2"));
    // The device is given another valid image beforehand. With PR as the only flag nothing is
    // written over it, so the read-back meets image 9 while the local file is image 3.
    writeFile(device.folder.path() + "/bank.bin", validImage(9));
    const ProgramFolder program(validImage(3));
    const Finished run = runToEnd(kUpdater, program.arguments("127.0.0.2", "NO NO NO PR"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains("differs"), run.output.constData());
}

void TestTransfer::silentDeviceFails() {
    // Nothing listens on 127.0.0.9: the updater reports it and ends.
    const ProgramFolder program(validImage());
    // Only the image upload is asked for, so the failure reported has to be the one for bank.bin.
    const Finished run = runToEnd(kUpdater, program.arguments("127.0.0.9", "NO NO PW NO"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains("Sending bank.bin failed"), run.output.constData());
}

void TestTransfer::wrongParameters_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // The rows come from a shared list, so a refusal added there is tested here without further
    // change.
    for (const RefusedUpdaterArguments& refused : refusedUpdaterArguments())
        QTest::newRow(refused.name) << refused.arguments << refused.problem;
}

void TestTransfer::wrongParameters() {
    QFETCH(QStringList, arguments);
    // The list holds only what follows --headless. Exit code 2 stands for unusable arguments,
    // apart from the 1 of a failed transfer.
    const Finished run = runToEnd(kUpdater, QStringList{"--headless"} + arguments);
    QCOMPARE(run.exitCode, 2);
    QFETCH(QString, said);
    QVERIFY2(run.output.contains(said.toUtf8()), run.output.constData());
}

void TestTransfer::simulatorWithCurl() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.4"));
    const QString url = "tftp://127.0.0.4:2007/";
    QTemporaryDir local;
    const QByteArray image = validImage(11);
    writeFile(local.path() + "/good.bin", image);
    QByteArray bad = image;
    // The last of the 2048 bytes. XOR with a non-zero value always changes it, so this file has
    // the right size and wrong content, while short.bin has the wrong size.
    bad[2047] = static_cast<char>(bad[2047] ^ 0x55);
    writeFile(local.path() + "/bad.bin", bad);
    writeFile(local.path() + "/short.bin", image.left(2000));
    const QByteArray firmware = firmwareBytes(300000);
    writeFile(local.path() + "/fw.sim", firmware);

    QCOMPARE(runToEnd("curl", {"-sS", "-T", local.path() + "/good.bin", url + "bank.bin"}).exitCode,
             0);
    QCOMPARE(readFile(device.folder.path() + "/bank.bin"), image);
    // A bad image is refused and the good one stays.
    for (const char* refused : {"/bad.bin", "/short.bin"}) {
        // curl must see the refusal as an error; a simulator that dropped the file silently would
        // let it end with 0.
        QVERIFY(
            runToEnd("curl", {"-sS", "-T", local.path() + refused, url + "bank.bin"}).exitCode !=
            0);
        // Checked after each refusal, so an upload must not touch the stored file before its
        // content has been accepted.
        QCOMPARE(readFile(device.folder.path() + "/bank.bin"), image);
    }
    // Only the converter's two files are taken.
    QVERIFY(
        runToEnd("curl", {"-sS", "-T", local.path() + "/good.bin", url + "other.bin"}).exitCode !=
        0);
    QVERIFY(!QFile::exists(device.folder.path() + "/other.bin"));
    // Firmware, in small and large blocks, both ways.
    for (const char* blockSize : {"512", "1428", "8192"}) {
        // With the block size granted as asked, 300000 bytes take 585 full blocks of 512 and a
        // last one of 480; at 1428 it is 210 and 120 bytes, at 8192 it is 36 and 5088. Each
        // transfer therefore ends on a short block that is not empty.
        QCOMPARE(runToEnd("curl", {"-sS", "--tftp-blksize", blockSize, "-T",
                                   local.path() + "/fw.sim", url + "sim40853.sim"})
                     .exitCode,
                 0);
        QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
        const QString back = local.path() + "/back-" + blockSize;
        QCOMPARE(
            runToEnd("curl", {"-sS", "--tftp-blksize", blockSize, "-o", back, url + "sim40853.sim"})
                .exitCode,
            0);
        QCOMPARE(readFile(back), firmware);
    }
    // Without options (RFC 1350 only) as well.
    const QString plain = local.path() + "/plain.bin";
    // Without options blocks are 512 bytes, so the 2048-byte image fills exactly four and an empty
    // fifth must end the transfer.
    QCOMPARE(runToEnd("curl", {"-sS", "--tftp-no-options", "-o", plain, url + "bank.bin"}).exitCode,
             0);
    QCOMPARE(readFile(plain), image);
    // 68: file not found.
    QDir(device.folder.path()).remove("sim40853.sim");
    QCOMPARE(runToEnd("curl", {"-s", "-o", plain, url + "sim40853.sim"}).exitCode, 68);

    // Each transfer is logged on one line.
    device.process.terminate();
    // The exit code means something only once the process has ended, and the log is read after
    // that so that the line about stopping is in it.
    QVERIFY(device.process.waitForFinished(5000));
    QCOMPARE(device.process.exitCode(), 0);
    const QByteArray log = device.process.readAll();
    QVERIFY2(log.contains("put bank.bin: 2048 bytes stored"), log.constData());
    QVERIFY2(log.contains("put bank.bin: refused: image refused"), log.constData());
    QVERIFY2(log.contains("put other.bin: refused"), log.constData());
    QVERIFY2(log.contains("get sim40853.sim: refused: file not found"), log.constData());
    QVERIFY2(log.contains("kt40853-sim stopped"), log.constData());
}

// An errorCode of -1 marks packets that must get no answer; the other values are the code expected
// in the ERROR packet.
void TestTransfer::simulatorRefusesOddRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("errorCode");

    const auto request = [](char opcode, const QByteArray& fields) {
        // The opcode is two bytes, high byte first. The length 1 is needed because "\0" taken as a
        // C string would be empty.
        return QByteArray("\0", 1) + opcode + fields;
    };
    // Fields with zero bytes inside need their length spelled out, or the array would end at the
    // first zero. Here it is 11 for the name, 5 for the mode and a zero after each: 18. Changing a
    // text means counting again.
    QTest::newRow("name outside the folder")
        << request(2, QByteArray("../bank.bin\0octet\0", 18)) << 2;
    QTest::newRow("unknown name") << request(1, QByteArray("passwd\0octet\0", 13)) << 2;
    QTest::newRow("netascii") << request(1, QByteArray("bank.bin\0netascii\0", 18)) << 4;
    // Built without a length, so no zero byte follows the name and the field never ends.
    QTest::newRow("unterminated") << request(2, "bank.bin") << 4;
    QTest::newRow("no mode") << request(2, QByteArray("bank.bin\0", 9)) << 4;
    QTest::newRow("data without a transfer") << request(3, QByteArray("\0\1abc", 5)) << 4;
    QTest::newRow("an ACK without a transfer") << request(4, QByteArray("\0\1", 2)) << 4;
    // Never answered: two servers answering each other's errors would never stop.
    QTest::newRow("an error") << request(5, QByteArray("\0\4oops\0", 7)) << -1;
    // Never answered: no TFTP packet at all, so nothing is owed to a possibly forged sender.
    QTest::newRow("an unknown opcode") << request(9, QByteArray("x\0y\0", 4)) << -1;
    // The opcode alone: DATA by its number, but without even a block number.
    QTest::newRow("two bytes") << request(3, {}) << -1;
    // The announced tsize of 99999999 is far above the 2048 bytes of an image, so the refusal has
    // to come on the request, before any data.
    QTest::newRow("image larger than any image") << request(2, QByteArray("bank.bin\0octet\0tsize\0"
                                                                          "99999999\0",
                                                                          30))
                                                 << 3;
}

// Raw requests a TFTP client would never send; each gets a TFTP error, and the simulator lives on.
void TestTransfer::simulatorRefusesOddRequests() {
    QFETCH(QByteArray, request);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.7"));
    RawTftpPeer peer("127.0.0.7");
    QVERIFY(peer.send(request));
    QFETCH(int, errorCode);
    if (errorCode < 0) {
        // Silence can only be shown by waiting, so these rows take the full half second. The
        // process state then tells a simulator that kept quiet from one that crashed.
        QVERIFY(peer.receive(500).isEmpty());
        QCOMPARE(device.process.state(), QProcess::Running);
        return;
    }
    const QByteArray answer = peer.receive(3000);
    // The shortest ERROR packet has two bytes of opcode, two of code and the zero that ends an
    // empty message. Checking this first keeps the indexing below in range.
    QVERIFY(answer.size() >= 5);
    QCOMPARE(answer[1], char(5)); // ERROR
    // The code takes bytes 2 and 3, high byte first; the codes expected here fit in the low one.
    QCOMPARE(int(answer[3]), errorCode);
    // A refused write must not leave an empty or partial file behind.
    QVERIFY(QDir(device.folder.path()).isEmpty());
    QCOMPARE(device.process.state(), QProcess::Running);
}

// A client that does not acknowledge gets the block again after the simulator's time-out, and
// the transfer completes once it does.
void TestTransfer::simulatorRetransmitsOnSilence() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.10"));
    const QByteArray image = validImage(21);
    writeFile(device.folder.path() + "/bank.bin", image);
    RawTftpPeer peer("127.0.0.10");
    // The length counts the opcode, the name, the mode and both zeros: 2 + 8 + 1 + 5 + 1 = 17.
    QVERIFY(peer.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
    const QByteArray first = peer.receive(3000);
    // Opcode 3 is DATA, and the block number 1 follows. With no options in the request, the data
    // comes at once, without an option answer.
    QCOMPARE(first.left(4), QByteArray("\0\3\0\1", 4));
    // Silence: the same block again.
    QCOMPARE(peer.receive(3000), first);
    // Acknowledge each block from now on: the whole image arrives.
    QCOMPARE(readRest(peer, first, 512), image);
}

void TestTransfer::filesThatAreNoRegularFilesAreRefused_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("what");
    QTest::newRow("image is a FIFO") << "image"
                                     << "fifo";
    QTest::newRow("image is a folder") << "image"
                                       << "folder";
    QTest::newRow("firmware is a FIFO") << "firmware"
                                        << "fifo";
    QTest::newRow("firmware is huge") << "firmware"
                                      << "huge";
}

// Nothing hangs on a FIFO, and nothing reads a file without bound.
void TestTransfer::filesThatAreNoRegularFilesAreRefused() {
    QFETCH(QString, which);
    QFETCH(QString, what);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.8"));
    ProgramFolder program(validImage(), QByteArray("fw"));
    const QString path = which == "image" ? program.imagePath() : program.firmwarePath();
    // The good file has to go first, because mkfifo fails on a path that exists and mkpath cannot
    // make a folder where a file is.
    QVERIFY(QFile::remove(path));
    if (what == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (what == "folder")
        QVERIFY(QDir().mkpath(path));
    else {
        QFile huge(path); // sparse: a gigabyte that takes no room
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(1) << 30));
    }
    // Opening a FIFO for reading blocks while nobody writes to it, so the time limit is given here
    // to bound an updater that hangs.
    const Finished run = runToEnd(kUpdater, program.arguments("127.0.0.8", "FW FR PW PR"), 20000);
    QCOMPARE(run.exitCode, 1);
    // This holds in every row: a bad image stops the whole run before the firmware, and bad
    // firmware must not be sent itself.
    QVERIFY(!QDir(device.folder.path()).exists("sim40853.sim"));
    // Only a refused image promises an empty device. In the firmware rows the image is good, and
    // whether it arrived is left open.
    if (which == "image")
        QVERIFY(QDir(device.folder.path()).isEmpty());
}

void TestTransfer::cliPingAndUpdate() {
    REQUIRE_ECHO();
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.6"));
    // Passed as --root, so the projects made here stay out of the user's own folders and vanish
    // with the test.
    QTemporaryDir root;
    const QString cli = QStringLiteral(VELMARIX_CLI);
    QCOMPARE(runToEnd(cli, {"--root", root.path(), "new", "P"}).exitCode, 0);
    QCOMPARE(runToEnd(cli, {"--root", root.path(), "set", "P", "--ip", "10.1.2.3"}).exitCode, 0);

    const Finished ping = runToEnd(cli, {"ping", "127.0.0.6"});
    QCOMPARE(ping.exitCode, 0);
    QCOMPARE(ping.output, QByteArray("Device Found!\n"));
    // 256 does not fit in a byte of an IPv4 address, so this is refused as an address and not as a
    // device that stays silent.
    const Finished unusable = runToEnd(cli, {"ping", "127.0.0.256"});
    QCOMPARE(unusable.exitCode, 1);
    QCOMPARE(unusable.output, QByteArray("Error!!! Check the Ip Address\n"));

    // No firmware file was put under the root, so both firmware steps are turned off and the image
    // alone goes out and back.
    const Finished update = runToEnd(cli, {"--root", root.path(), "update", "P", "127.0.0.6",
                                           "--no-firmware", "--no-read-firmware"});
    QVERIFY2(update.exitCode == 0, update.output.constData());
    const QByteArray built = readFile(root.path() + "/PROJECTS/P/bin/bank.bin");
    QCOMPARE(built.size(), 2048);
    QCOMPARE(readFile(device.folder.path() + "/bank.bin"), built);
    QCOMPARE(recordOf(built).IP_Address[0], 10);

    // The updater's exit code comes through: a read-back that differs.
    writeFile(device.folder.path() + "/bank.bin", validImage(99));
    // Without --no-project the upload would replace image 99 first, and the read-back would find
    // nothing different.
    const Finished differs = runToEnd(cli, {"--root", root.path(), "update", "P", "127.0.0.6",
                                            "--no-firmware", "--no-read-firmware", "--no-project"});
    QCOMPARE(differs.exitCode, 1);
}

void TestTransfer::programsTellTheirVersion_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("said");
    // The expected text is compared as a prefix, but its line feed pins the whole line: a version
    // such as 1.0001 would fail. The help rows give only the beginning, so the rest of the help
    // may change freely.
    QTest::newRow("updater") << kUpdater << "--version" << QByteArray("TCP_40853_Update 1.000\n");
    QTest::newRow("updater, short") << kUpdater << "-V" << QByteArray("TCP_40853_Update 1.000\n");
    QTest::newRow("simulator") << QStringLiteral(VELMARIX_SIM) << "--version"
                               << QByteArray("kt40853-sim 1.000\n");
    QTest::newRow("simulator, short")
        << QStringLiteral(VELMARIX_SIM) << "-V" << QByteArray("kt40853-sim 1.000\n");
    // Help on the terminal, without a window (there may be no display at all).
    QTest::newRow("updater's help")
        << kUpdater << "--help" << QByteArray("Usage: TCP_40853_Update [--headless] ADDRESS");
    QTest::newRow("updater's help, short")
        << kUpdater << "-h" << QByteArray("Usage: TCP_40853_Update [--headless] ADDRESS");
}

void TestTransfer::programsTellTheirVersion() {
    QFETCH(QString, program);
    QFETCH(QString, option);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Taking these out makes a desktop machine behave like one without a display. QT_QPA_PLATFORM
    // goes too, since a value such as offscreen would let a window program start anyway.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    run.setProcessEnvironment(environment);
    run.start(program, {option});
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 0);
    QFETCH(QByteArray, said);
    // Only standard output is read, so a version or help text printed to standard error fails.
    QVERIFY2(run.readAllStandardOutput().startsWith(said), said.constData());
}

// Started without a display and without --headless, the updater says what to do in one line
// instead of Qt aborting.
void TestTransfer::theUpdaterWithoutADisplaySaysSo() {
    QProcess updater;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    updater.setProcessEnvironment(environment);
    // Both channels are merged so that the line count below also sees what Qt or the updater
    // writes to standard error.
    updater.setProcessChannelMode(QProcess::MergedChannels);
    updater.start(kUpdater,
                  {"127.0.0.2", "2007", "NO", "NO", "NO", "NO", "/none/a.sim", "/none/b"});
    QVERIFY(updater.waitForFinished(10000));
    // An abort inside Qt would show up as CrashExit, and the exit code would then tell nothing, so
    // this is checked first.
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    QCOMPARE(updater.exitCode(), 2);
    const QByteArray said = updater.readAll();
    // Exactly one line feed: a message from Qt next to the updater's own would make it two.
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.contains("--headless"), said.constData());
}

// The guiless main creates a QCoreApplication, so the tests themselves run without a display.
QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
