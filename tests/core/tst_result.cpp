// A failure's value is never read: asking for it stops the program with the failure's words,
// where reading the empty value would be undefined behaviour.

#include "common/Status.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using velmarix::Result;
using velmarix::Status;

class TestResult : public QObject {
    Q_OBJECT
private slots:
    void valueOfASuccess();
    void valueOfAFailureStops();
};

void TestResult::valueOfASuccess() {
    const Result<QString> made(QStringLiteral("made"));
    QVERIFY(made.ok());
    QCOMPARE(made.value(), QStringLiteral("made"));
    QCOMPARE(made->size(), 4);
}

void TestResult::valueOfAFailureStops() {
    if (qEnvironmentVariableIsSet("VELMARIX_READ_A_FAILURE")) {
        const Result<QString> failed(Status::failure(QStringLiteral("the disk is full")));
        // The child: this must never return.
        qInfo("read: %d", int(failed.value().size()));
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMARIX_READ_A_FAILURE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("valueOfAFailureStops")});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray said = child.readAll();
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(said.contains("Result::value() of a failure: the disk is full"), said.constData());
    QVERIFY2(!said.contains("read:"), said.constData());
}

QTEST_GUILESS_MAIN(TestResult)
#include "tst_result.moc"
