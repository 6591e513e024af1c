// The Windows standard-stream twin on its own: a console is given the letters, a multi-byte
// sequence split between two writes included, and a stream in text mode keeps LF line ends once
// prepared. The console is a screen buffer of the suite's own, read back character by character.

#include "platform/StandardStream.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

using namespace velmarix::platform;

class TestStandardStream : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void consoleShowsLetters_data();
    void consoleShowsLetters();
    void preparedFileKeepsLf();
    void onlyAConsoleIsATerminal();
};

void TestStandardStream::initTestCase() {
    // Screen buffers are made in the console the suite was started with (Wine gives one without
    // a window), else in a new one; failing both, the first test says so.
    AllocConsole();
}

void TestStandardStream::consoleShowsLetters_data() {
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << QList<QByteArray>{"Kessel S\xc3\xbc"
                                                "d"}
                           << QStringLiteral("Kessel Süd");
    QTest::newRow("ü split") << QList<QByteArray>{"Kessel S\xc3", "\xbc"
                                                                  "d"}
                             << QStringLiteral("Kessel Süd");
    QTest::newRow("€ in three writes")
        << QList<QByteArray>{"5 \xe2", "\x82", "\xac"} << QStringLiteral("5 €");
    QTest::newRow("a letter outside the BMP, split")
        << QList<QByteArray>{"\xf0\x9f", "\x98\x80!"} << QStringLiteral("\U0001F600!");
}

void TestStandardStream::consoleShowsLetters() {
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QString, shown);
    const HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    QVERIFY(buffer != INVALID_HANDLE_VALUE);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(buffer), _O_WRONLY);
    QVERIFY(fd >= 0);
    QVERIFY(isTerminal(fd));
    {
        StandardStreamDevice device(fd);
        for (const QByteArray& piece : writes)
            QCOMPARE(device.write(piece), piece.size());
        QCOMPARE(device.failure(), QString());
    }
    std::wstring read(static_cast<std::size_t>(shown.size()), L' ');
    DWORD count = 0;
    QVERIFY(ReadConsoleOutputCharacterW(buffer, read.data(), static_cast<DWORD>(read.size()),
                                        COORD{0, 0}, &count));
    QCOMPARE(QString::fromWCharArray(read.data(), static_cast<qsizetype>(count)), shown);
    ::_close(fd);
}

void TestStandardStream::preparedFileKeepsLf() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // The C runtime's text mode, as standard output starts in.
    const int fd = ::_wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                            _O_CREAT | _O_WRONLY | _O_TEXT, _S_IREAD | _S_IWRITE);
    QVERIFY(fd >= 0);
    QVERIFY(!isTerminal(fd));
    {
        StandardStreamDevice device(fd);
        QCOMPARE(device.write("S\xc3\xbc"
                              "d\nzwei\n"),
                 qint64(10));
    }
    ::_close(fd);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("S\xc3\xbc"
                                        "d\nzwei\n"));
}

void TestStandardStream::onlyAConsoleIsATerminal() {
    // The C runtime's _isatty counts NUL as one; nobody reads there.
    const int nul = ::_open("NUL", _O_WRONLY);
    QVERIFY(nul >= 0);
    QVERIFY(!isTerminal(nul));
    ::_close(nul);
    QVERIFY(!isTerminal(-1));
}

QTEST_GUILESS_MAIN(TestStandardStream)
#include "tst_standard_stream.moc"
