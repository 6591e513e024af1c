#pragma once

#include "FakeServices.h"

#include "gui/TFVelmarixFirmWare.h"
#include "session/Session.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// A program folder and a configurator started in it, with prompts and links answered by the test.
class Configurator {
public:
    explicit Configurator(const QByteArray& settings = {}) {
        if (!settings.isNull())
            write("Velmarix.xml", settings);
    }
    void start() {
        const velmarix::Startup startup = velmarix::openSession(state, folder.path(), options);
        window = std::make_unique<velmarix::gui::TFVelmarixFirmWare>(
            state, velmarix::gui::MainWindowServices{prompts, urls, checker}, startup.notice);
    }
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = folder.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& relative) const {
        QFile f(folder.path() + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path(const QString& relative) const { return folder.path() + "/" + relative; }

    QTemporaryDir folder;
    velmarix::SessionOptions options; // a test may make it a system install's
    velmarix::ProgramState state;
    FakePrompts prompts;
    FakeUrlOpener urls;
    FakeUpdateChecker checker;
    std::unique_ptr<velmarix::gui::TFVelmarixFirmWare> window;
};

// A configurator with the configuration "P" active, with or without a ParGen.xml.
class ActiveProject : public Configurator {
public:
    explicit ActiveProject(const QByteArray& parGen = {})
        : Configurator(
              "<Conf_Settings><lastproj><projectname>P</projectname></lastproj></Conf_Settings>") {
        QDir().mkpath(path("PROJECTS/P/bin"));
        if (!parGen.isNull())
            write("PROJECTS/P/ParGen.xml", parGen);
        start();
    }
    QByteArray parGenFile() const { return read("PROJECTS/P/ParGen.xml"); }
};

// Runs `action` as soon as the modal dialog `dialog` is up. The action must close the dialog
// whatever happens, so it records what it saw and the test checks that afterwards.
inline void whenShown(QDialog* dialog, std::function<void()> action) {
    auto* poll = new QTimer(dialog);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, action] {
        if (!dialog->isVisible())
            return;
        poll->stop(); // the action may process events; it must run once
        poll->deleteLater();
        action();
    });
    poll->start();
}
