#pragma once

#include "gui/Prompts.h"
#include "gui/UpdateChecker.h"
#include "platform/UrlOpener.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

// Prompts answered by the test: every message is recorded, questions and file names come from
// queues filled beforehand.
class FakePrompts : public velmarix::gui::Prompts {
public:
    void error(QWidget*, const QString& text) override { errors << text; }
    void information(QWidget*, const QString& text) override { notes << text; }
    bool question(QWidget*, const QString& text) override {
        questions << text;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QString> saveFileName(QWidget*, const QString& startFolder,
                                        const QString& filter) override {
        saveDialogs << startFolder + " | " + filter;
        if (fileNames.empty())
            return std::nullopt;
        const QString name = fileNames.front();
        fileNames.pop_front();
        if (name.isEmpty())
            return std::nullopt; // an empty answer cancels
        return name;
    }

    std::optional<QString> text(QWidget*, const QString& label, const QString& proposed) override {
        textPrompts << label + " | " + proposed;
        if (texts.empty())
            return std::nullopt;
        QString answer = texts.front();
        texts.pop_front();
        if (answer == QLatin1String("<proposed>"))
            answer = proposed;
        if (answer.isNull())
            return std::nullopt; // a null answer cancels
        return answer;
    }

    QStringList errors;
    QStringList notes;
    QStringList textPrompts;
    QStringList questions;
    QStringList saveDialogs;
    std::deque<bool> answers;
    std::deque<QString> fileNames; // an empty name cancels the dialog
    std::deque<QString> texts;     // "<proposed>" takes what was proposed; a null one cancels
};

class FakeUrlOpener : public velmarix::platform::UrlOpener {
public:
    void open(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

// Answers `answer` at once, or, with `holdAnswers`, when the test calls answerHeld(): a check
// that is still running.
class FakeUpdateChecker : public velmarix::gui::UpdateChecker {
public:
    void checkForNewerVersion(QObject* context, std::function<void(bool)> done) override {
        ++calls;
        if (holdAnswers) {
            held.emplace_back(context, std::move(done));
            return;
        }
        QTimer::singleShot(0, context, [this, done = std::move(done)] { done(answer); });
    }
    void answerHeld() {
        const auto pending = std::exchange(held, {});
        for (const auto& [context, done] : pending)
            if (context)
                done(answer);
    }
    bool answer = false;
    bool holdAnswers = false;
    int calls = 0;

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> held;
};
