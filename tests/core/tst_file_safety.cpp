// Nothing lost, nothing hangs: every writer keeps the old file when the disk refuses the new one,
// and every reader refuses what is not a regular file of a sensible size without waiting on it.

#include "ActingAsNobody.h"
#include "FileWriters.h"
#include "SmallDisk.h"

#include "appsettings/SettingsFile.h"
#include "common/AtomicFile.h"
#include "common/FileFailure.h"
#include "common/RegularFile.h"
#include "gsd/GsdWriter.h"
#include "localisation/LangExport.h"
#include "localisation/LangFile.h"
#include "pargen/ParGenFile.h"
#include "session/ProgramState.h"
#include "session/Session.h"
#include "steps/DeviceImageUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velmarix;
using velmarix::testing::SmallDisk;
using velmarix::testing::targetOf;
using velmarix::testing::write;
using velmarix::testing::Writer;

namespace {

// Takes at most `chunk` bytes a write until `capacity` bytes are in, then fails as a full disk.
class FaultyDevice : public QIODevice {
public:
    FaultyDevice(qint64 capacity, qint64 chunk) : capacity_(capacity), chunk_(chunk) {
        open(QIODevice::WriteOnly);
    }
    // Holds the bytes accepted so far, and its size doubles as the used part of the capacity.
    QByteArray received;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        const qint64 room = capacity_ - received.size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device (simulated)"));
            return -1;
        }
        // The smallest of the three limits decides, so a write may be cut short and the caller has
        // to offer the rest again. With capacity 100 and a large chunk, a write of 500 bytes takes
        // 100, and the next call finds no room and returns -1.
        const qint64 n = std::min({size, chunk_, room});
        received.append(data, n);
        return n;
    }

private:
    qint64 capacity_;
    qint64 chunk_;
};

// An unreadable or missing file gives the same empty result as an empty one, so a test that
// compares two results should also know that the first was not empty.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and System are needed to see hidden leftovers as well as FIFOs, sockets and links to
// nothing. Sorting by name lets two listings be compared directly.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void addWriterRows() {
    QTest::addColumn<Writer>("writer");
    QTest::newRow("Velmarix.xml") << Writer::Settings;
    QTest::newRow("ParGen.xml") << Writer::ParGen;
    QTest::newRow("bank.bin") << Writer::Image;
    QTest::newRow("GSD file") << Writer::Gsd;
    QTest::newRow("language export") << Writer::LanguageExport;
}

// Files may grow no further than `bytes` while it lives: writes beyond fail with EFBIG, the way
// a full disk fails them with ENOSPC.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // The limit holds for the whole process, so it has to be lifted before any later step writes a
    // larger file.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// The special files that stand where a reader expects a regular one.
enum class Intruder { Fifo, LinkToDevZero, Folder, OversizedSparseFile };

// The bound is the largest size the reader under test accepts, and only the sparse file makes use
// of it.
void place(Intruder intruder, const QString& path, qint64 bound) {
    switch (intruder) {
    case Intruder::Fifo:
        // With no writer at the other end, a plain open for reading would block here, which is the
        // hang the readers must avoid.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        break;
    case Intruder::LinkToDevZero:
        // The device reports no useful size and never comes to an end, so checking the size alone
        // would not stop a reader from reading on.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Intruder::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    // One byte above the bound: a regular file in every other way, so its size is the only reason
    // to refuse it.
    case Intruder::OversizedSparseFile: {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(bound + 1)); // sparse: no disk is filled for it
        break;
    }
    }
}

enum class Reader { Settings, ParGenForDialog, ParGenForGsd, ImageBuild, LanguageFile };

// What a writer finds at the end of its target's links.
enum class Found { Regular, Nothing, Fifo, Socket, Folder, Device };

// Uses lstat, so a link is reported as a link and not as what it leads to. A path where nothing
// stands gives 0, which matches none of the file types.
mode_t typeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Makes `found` at `end`; false when this machine does not let the test make it.
bool make(Found found, const QString& end) {
    const QByteArray name = QFile::encodeName(end);
    switch (found) {
    case Found::Regular: {
        QFile f(end);
        // These three bytes are what checkWriteThrough later looks for to tell whether the file
        // was replaced.
        return f.open(QIODevice::WriteOnly) && f.write("old") == 3;
    }
    case Found::Nothing:
        // There is nothing to make, and that counts as success: the links planted afterwards then
        // lead nowhere.
        return true;
    case Found::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Found::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address has a short fixed array for the path. Refusing a name of equal length too
        // keeps one byte for the closing zero, which the zeroed structure already holds.
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding is what creates the socket's file. The file stays after the descriptor is
        // closed, so nothing listens behind it during the test.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case Found::Folder:
        return QDir().mkdir(end);
    case Found::Device:
        // 0:0 is no driver's: nothing can be written through it even if a writer tried.
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(0, 0)) == 0;
    }
    return false;
}

// Where a target and the links leading to it stand, and what each looked like before.
struct Chain {
    QStringList links; // the target's path first
    QString end;
    // Maps each link to the text stored in it, in the file system's encoding, so it can be
    // compared byte for byte with what readlink returns later.
    QMap<QString, QByteArray> pointsTo;
    // Stays 0 when nothing stands at the end, so the later comparison also proves that no file was
    // created there.
    mode_t endType = 0;
};

// Plants `found` behind `links` symbolic links at `target`; the links' targets go to `elsewhere`.
std::optional<Chain> plant(const QString& target, Found found, int links,
                           const QString& elsewhere) {
    // With two links the target points to elsewhere/link1, which points to elsewhere/end, where
    // the found file stands. With none, the end is the target itself and the other folder stays
    // empty.
    Chain chain;
    chain.end = links == 0 ? target : elsewhere + "/end";
    for (int i = 0; i < links; ++i)
        chain.links << (i == 0 ? target : elsewhere + QStringLiteral("/link%1").arg(i));
    if (!make(found, chain.end))
        return std::nullopt;
    // The links are made front to back, so each one but the last leads nowhere until the next is
    // made. That works because a symbolic link needs no existing target.
    for (int i = 0; i < links; ++i) {
        const QString next = i + 1 < links ? chain.links[i + 1] : chain.end;
        if (!QFile::link(next, chain.links[i]))
            return std::nullopt;
        chain.pointsTo.insert(chain.links[i], QFile::encodeName(next));
    }
    chain.endType = typeOf(chain.end);
    return chain;
}

// Reads the link itself without following it. readlink adds no closing zero, so the length it
// returns has to bound the text; a path that is no link gives an empty result.
QByteArray linkText(const QString& link) {
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return n < 0 ? QByteArray() : QByteArray(text, n);
}

// Each kind gets a row for zero, one and two links, except Nothing, which has no row without
// links. The five kinds used below thus give 14 rows for a writer, and 84 over the five writers
// and the batch.
void addTargetRows(const QList<Found>& kinds) {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("staged"); // as one of a batch's files, at ParGen.xml's place
    QTest::addColumn<Found>("found");
    QTest::addColumn<int>("links");
    const std::pair<const char*, Writer> writers[] = {{"Velmarix.xml", Writer::Settings},
                                                      {"ParGen.xml", Writer::ParGen},
                                                      {"bank.bin", Writer::Image},
                                                      {"GSD file", Writer::Gsd},
                                                      {"language export", Writer::LanguageExport}};
    const QMap<Found, const char*> names = {
        {Found::Regular, "regular file"}, {Found::Nothing, "nothing"}, {Found::Fifo, "FIFO"},
        {Found::Socket, "socket"},        {Found::Folder, "folder"},   {Found::Device, "device"}};
    const auto addRows = [&](const char* writerName, Writer writer, bool staged) {
        for (const Found found : kinds)
            for (int links = 0; links <= 2; ++links)
                if (found != Found::Nothing || links > 0) // no link: a new file
                    QTest::addRow("%s: %s behind %d links", writerName, names[found], links)
                        << writer << staged << found << links;
    };
    for (const auto& [writerName, writer] : writers)
        addRows(writerName, writer, false);
    addRows("batch", Writer::ParGen, true);
}

} // namespace

// Lets these enums be stored in the test tables by addColumn and taken out again by QFETCH.
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Intruder)
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Found)

class TestFileSafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writeAllBytes_data();
    void writeAllBytes();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void readOnlyFileIsNotReplaced_data();
    void readOnlyFileIsNotReplaced();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void readersRefuseSpecialAndHugeFiles_data();
    void readersRefuseSpecialAndHugeFiles();
    void regularFileWithinBoundIsRead();
    void writersReplaceOnlyRegularFiles_data();
    void writersReplaceOnlyRegularFiles();
    void writersLeaveDeviceNodes_data();
    void writersLeaveDeviceNodes();

private:
    // The body shared by both writer tests. It is no slot, so Qt Test does not run it as a test of
    // its own.
    void checkWriteThrough(Writer writer, bool staged, Found found, int links);
};

void TestFileSafety::initTestCase() {
    // Past the file-size limit the kernel sends SIGXFSZ; ignored, the write fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
}

void TestFileSafety::writeAllBytes_data() {
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<qint64>("chunk");
    QTest::addColumn<bool>("ok");
    // The first two rows have far more room than the data needs and differ only in how often the
    // device must be written to. The last two run out of room, after 100 bytes or at once.
    QTest::newRow("takes everything at once") << qint64(1 << 20) << qint64(1 << 20) << true;
    QTest::newRow("takes a few bytes a write") << qint64(1 << 20) << qint64(7) << true;
    QTest::newRow("fills up midway") << qint64(100) << qint64(1 << 20) << false;
    QTest::newRow("full from the start") << qint64(0) << qint64(1 << 20) << false;
}

void TestFileSafety::writeAllBytes() {
    QFETCH(qint64, capacity);
    QFETCH(qint64, chunk);
    QFETCH(bool, ok);
    // A real ParGen document serves as the data, long enough to run past the 100 bytes of the
    // third row.
    const QByteArray bytes = serializeParGen(parGenDefaultFields());
    FaultyDevice device(capacity, chunk);
    // When the device fails, its own error text has to come through in the status; when it
    // succeeds, the pieces must add up to the same bytes in the same order.
    const Status written = velmarix::writeAllBytes(device, bytes);
    QCOMPARE(written.ok(), ok);
    if (ok)
        QCOMPARE(device.received, bytes);
    else
        QVERIFY2(written.error().contains("No space left on device (simulated)"),
                 qPrintable(written.error()));
}

void TestFileSafety::failedWriteKeepsTheOldFile_data() {
    addWriterRows();
}

// Writes three times: once to have an old file, once under a limit that must fail, and once more
// with the limit gone. The number passed to write varies the content, so the last result can be
// told from the first.
void TestFileSafety::failedWriteKeepsTheOldFile() {
    QFETCH(Writer, writer);
    QTemporaryDir folder;
    QVERIFY(write(writer, folder.path(), 1).ok());
    const QString target = targetOf(writer, folder.path());
    const QByteArray before = contents(target);
    // The old file must be longer than the 64 bytes allowed below, otherwise a new one of similar
    // length could fit and the second write would not fail. It also rules out the empty result of
    // an unreadable file.
    QVERIFY(before.size() > 64);
    const QStringList entriesBefore = entries(folder.path());

    Status second = Status::success();
    {
        // The block keeps the limit to this one write. It is lifted at the closing brace, before
        // the checks and before the third write, which needs the room.
        const FileSizeLimit limit(64);
        QVERIFY(limit.ok());
        second = write(writer, folder.path(), 2);
    }
    QVERIFY(!second.ok());
    // The system's own words, naming the file.
    QVERIFY2(second.error().contains(systemErrorText(EFBIG)), qPrintable(second.error()));
    QVERIFY2(second.error().contains(QDir::toNativeSeparators(target)), qPrintable(second.error()));
    QCOMPARE(contents(target), before);
    QCOMPARE(entries(folder.path()), entriesBefore); // no temporary file left behind

    // With room again the same writer succeeds and replaces the file.
    QVERIFY(write(writer, folder.path(), 3).ok());
    QVERIFY(contents(target) != before);
}

namespace {

using velmarix::testing::ActingAsNobody;

} // namespace

void TestFileSafety::readOnlyFileIsNotReplaced_data() {
    addWriterRows();
}

void TestFileSafety::readOnlyFileIsNotReplaced() {
    QFETCH(Writer, writer);
    QTemporaryDir folder;
    QVERIFY(write(writer, folder.path(), 1).ok());
    const QString target = targetOf(writer, folder.path());
    const QByteArray before = contents(target);
    // Write permission is taken away only after the first write has created the file. The folder
    // itself stays writable for its owner, so a writer that just renamed a new file over the old
    // one could get past this.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    // Root is not held back by permission bits, so the write has to run as another user. The
    // optional allows that to be ended by reset() before the checks, not at the end of the test.
    std::optional<ActingAsNobody> unprivileged(folder.path());
    if (!unprivileged->possible())
        QSKIP("Root may write any file, and there is no user nobody to act as.");
    const Status second = write(writer, folder.path(), 2);
    unprivileged.reset();
    QVERIFY(!second.ok());
    QCOMPARE(contents(target), before);
    // The owner still may not write, so the file was neither swapped for a new one nor made
    // writable on the way.
    QCOMPARE(QFileInfo(target).permissions() & QFile::WriteOwner, QFile::Permissions());
}

void TestFileSafety::fullDiskKeepsTheOldFile_data() {
    addWriterRows();
}

void TestFileSafety::fullDiskKeepsTheOldFile() {
    QFETCH(Writer, writer);
    // Without one, failedWriteKeepsTheOldFile covers the same path with a file-size limit.
    const SmallDisk disk;
    if (!disk.mounted())
        QSKIP(disk.skipReason());
    const QString& mountPoint = disk.path();

    QVERIFY(write(writer, mountPoint, 1).ok());
    const QString target = targetOf(writer, mountPoint);
    const QByteArray before = contents(target);
    const QStringList entriesBefore = entries(mountPoint);

    // Filled only after the first write and the listing, so the old file is complete and the
    // filler is not among the entries noted before.
    disk.fill();

    const Status second = write(writer, mountPoint, 2);
    QVERIFY(!second.ok());
    QVERIFY2(second.error().contains(systemErrorText(ENOSPC)), qPrintable(second.error()));
    QCOMPARE(contents(target), before);
    // The filler is the one new entry allowed, so a leftover temporary file would show. The list
    // is sorted again because entries() returns its names in order.
    QStringList expected = entriesBefore + QStringList{"filler"};
    expected.sort();
    QCOMPARE(entries(mountPoint), expected);
}

void TestFileSafety::readersRefuseSpecialAndHugeFiles_data() {
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<Intruder>("intruder");
    const std::pair<const char*, Reader> readers[] = {
        {"Velmarix.xml", Reader::Settings},
        {"ParGen.xml for the dialog", Reader::ParGenForDialog},
        {"ParGen.xml for the GSD file", Reader::ParGenForGsd},
        {"ParGen.xml for the image", Reader::ImageBuild},
        {"language file", Reader::LanguageFile}};
    const std::pair<const char*, Intruder> intruders[] = {
        {"FIFO", Intruder::Fifo},
        {"link to /dev/zero", Intruder::LinkToDevZero},
        {"folder", Intruder::Folder},
        {"sparse file above the bound", Intruder::OversizedSparseFile}};
    // Every reader meets every intruder, five times four, which makes 20 rows.
    for (const auto& [readerName, reader] : readers)
        for (const auto& [intruderName, intruder] : intruders)
            QTest::addRow("%s: %s", readerName, intruderName) << reader << intruder;
}

void TestFileSafety::readersRefuseSpecialAndHugeFiles() {
    QFETCH(Reader, reader);
    QFETCH(Intruder, intruder);
    QTemporaryDir folder;
    ProgramState state;
    // The language folder has to be known and made before the switch, since the language case
    // places its file in there.
    state.setProgramFolder(folder.path());
    state.createWorkingFolders();
    const QString parGen = folder.path() + "/ParGen.xml";
    const QString language = state.Dir_Language + "/Klingon.lng";

    // A reader that blocks ends the test here instead of hanging it.
    alarm(20);
    // Runs on every way out, including the early return of a failed QVERIFY. An alarm left running
    // would end the process during some later row.
    const auto disarm = qScopeGuard([] { alarm(0); });
    switch (reader) {
    case Reader::Settings: {
        place(intruder, settingsFilePath(folder.path()), MaxSettingsFileBytes);
        const AppSettingsRead read = readAppSettings(folder.path());
        // Reading the settings has no failure as such: the caller gets a notice along with usable
        // settings, and the address must be the built-in default.
        QVERIFY(read.notice().has_value());
        QCOMPARE(read.settings.Last_IP, AppSettings().Last_IP);
        break;
    }
    case Reader::ParGenForDialog: {
        place(intruder, parGen, MaxParGenFileBytes);
        const Result<ParGenReading> read = readParGenForDialog(parGen);
        QVERIFY(!read.ok());
        // The dialog's error has to name the file, which the other two uses of ParGen.xml are not
        // checked for.
        QVERIFY2(read.error().contains("ParGen.xml"), qPrintable(read.error()));
        break;
    }
    case Reader::ParGenForGsd:
        place(intruder, parGen, MaxParGenFileBytes);
        QVERIFY(!readParGenForGsd(parGen).ok());
        break;
    case Reader::ImageBuild: {
        place(intruder, parGen, MaxParGenFileBytes);
        DeviceImage image;
        QVERIFY(!image.Make_Bin(parGen).ok());
        break;
    }
    case Reader::LanguageFile: {
        place(intruder, language, MaxLangFileBytes);
        LangStrings table;
        // The table already holds the built-in texts when the refused file is read into it, and
        // the refusal must be reported nonetheless.
        table.Load_Default_Lang();
        QVERIFY(!Read_Lang_File(table, language).ok());
        // The configurator starts in the built-in texts, as with any file it cannot read.
        state.Language_Name = QStringLiteral("Klingon");
        Load_Language(state);
        LangStrings builtin;
        builtin.Load_Default_Lang();
        QCOMPARE(state.Lang_Strings.all(), builtin.all());
        break;
    }
    }
}

// The counterpart to the refusals above: shows that the checks do not turn away ordinary files.
void TestFileSafety::regularFileWithinBoundIsRead() {
    QTemporaryDir folder;
    const QString path = folder.path() + "/file";
    const QByteArray bytes(4096, 'v');
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read;
    // The bound is inclusive: 4096 bytes are read with a bound of 4096 and refused with 4095.
    QVERIFY(readRegularFile(path, bytes.size(), read).ok());
    QCOMPARE(read, bytes);
    QVERIFY(!readRegularFile(path, bytes.size() - 1, read).ok());
    // A link to a regular file is that file.
    QVERIFY(QFile::link(path, folder.path() + "/link"));
    QVERIFY(readRegularFile(folder.path() + "/link", bytes.size(), read).ok());
    QVERIFY(!readRegularFile(folder.path() + "/missing", bytes.size(), read).ok());
}

void TestFileSafety::writersReplaceOnlyRegularFiles_data() {
    // Device nodes are left out because making one needs root, so they have a test of their own
    // that can be skipped without losing these rows.
    addTargetRows({Found::Regular, Found::Nothing, Found::Fifo, Found::Socket, Found::Folder});
}

// A writer replaces a regular file, also one reached through the user's links (which stay
// links); anything else at the end of the links stays as it was, and so does every link.
void TestFileSafety::writersReplaceOnlyRegularFiles() {
    QFETCH(Writer, writer);
    QFETCH(bool, staged);
    QFETCH(Found, found);
    QFETCH(int, links);
    checkWriteThrough(writer, staged, found, links);
}

void TestFileSafety::writersLeaveDeviceNodes_data() {
    addTargetRows({Found::Device});
}

void TestFileSafety::writersLeaveDeviceNodes() {
    QFETCH(Writer, writer);
    QFETCH(bool, staged);
    QFETCH(int, links);
    if (::geteuid() != 0)
        QSKIP("Making a device node needs root.");
    checkWriteThrough(writer, staged, Found::Device, links);
}

// Plants the target, notes both folders, writes once, then compares the outcome with the notes.
// Only a regular file at the end may be replaced; in the other cases the write must fail with a
// reason and the target's path.
void TestFileSafety::checkWriteThrough(Writer writer, bool staged, Found found, int links) {
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString target = targetOf(writer, folder.path());
    const std::optional<Chain> chain = plant(target, found, links, elsewhere.path());
    QVERIFY2(chain, "this machine does not let the test make the file");
    // Both listings are taken after planting and before writing, so any difference later on comes
    // from the writer.
    const QStringList entriesHere = entries(folder.path());
    const QStringList entriesThere = entries(elsewhere.path());

    alarm(20); // a writer that opens a FIFO would wait for ever
    Status written = Status::success();
    if (staged) {
        // The batch may refuse the target when staging or when committing; either counts, and
        // commit runs only if staging went well. The object is gone before the checks below, so
        // whatever it cleans up on destruction is done by then.
        StagedFiles files(folder.path());
        written = files.stage(target, serializeParGen(parGenDefaultFields()));
        if (written.ok())
            written = files.commit();
    } else {
        written = write(writer, folder.path(), 2);
    }
    alarm(0);

    QCOMPARE(written.ok(), found == Found::Regular);
    // The new content is looked for at the end of the chain, not at the target's path, since that
    // is the file the user's links lead to.
    if (found == Found::Regular)
        QVERIFY(contents(chain->end) != "old" && !contents(chain->end).isEmpty());
    else if (found == Found::Nothing)
        QVERIFY2(written.error().contains("link to nothing"), qPrintable(written.error()));
    else
        QVERIFY2(written.error().contains("not a regular file"), qPrintable(written.error()));
    if (!written.ok())
        QVERIFY2(written.error().contains(QDir::toNativeSeparators(target)),
                 qPrintable(written.error()));
    for (const QString& link : chain->links) {
        // A writer that renamed its new file over the target's path would leave a regular file
        // where the link was. Comparing the stored text as well catches a link that was made anew
        // with another destination.
        QCOMPARE(typeOf(link), mode_t(S_IFLNK));
        QCOMPARE(linkText(link), chain->pointsTo[link]);
    }
    QCOMPARE(typeOf(chain->end), chain->endType);
    // Nothing left beside either; the image's writer reads a source file of its own.
    QCOMPARE(entries(folder.path()).filter(QStringLiteral(".tmp-")), QStringList());
    QCOMPARE(entries(elsewhere.path()), entriesThere);
    // That source file may be there or not before the write, so it is taken out of both listings;
    // removeOne does nothing when the name is missing.
    QStringList now = entries(folder.path());
    now.removeOne(QStringLiteral("source.xml"));
    QStringList before = entriesHere;
    before.removeOne(QStringLiteral("source.xml"));
    QCOMPARE(now, before);
}

QTEST_GUILESS_MAIN(TestFileSafety)
#include "tst_file_safety.moc"
