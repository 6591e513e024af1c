/*
 * Builds the window of one update and starts the update at once on a worker thread, whose reports
 * come back only as calls queued to the window's own thread. The last of them hands over the
 * outcome, which decides between closing by itself and staying open with a red text. Closing or
 * destroying the window asks the run to stop through the thread's stop token.
 */
#include "UpdaterWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velmarix::updater {

UpdaterWindow::UpdaterWindow(UpdateRequest request, QString address,
                             fleet::ChangeRecording recording) {
    setObjectName(QStringLiteral("UpdaterWindow"));
    setWindowTitle(QStringLiteral("TCP_40853_Update - %1").arg(address));
    resize(520, 260);
    auto* layout = new QVBoxLayout(this);
    steps_ = new QListWidget(this);
    steps_->setObjectName(QStringLiteral("Steps"));
    steps_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("Result"));
    result_->setTextFormat(Qt::PlainText);
    layout->addWidget(steps_);
    layout->addWidget(progress_);
    layout->addWidget(result_);

    UpdateReport report;
    // Called on the transfer's thread; each report is queued to the window.
    report.step = [this](const QString& line) {
        QMetaObject::invokeMethod(
            this, [this, line] { addStep(line); }, Qt::QueuedConnection);
    };
    report.progress = [this](int percent) {
        QMetaObject::invokeMethod(
            this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
    };
    // Started last, since the run may report at once and each report needs its widget. The thread
    // writes nothing in the window itself, so the widgets and outcome_ need no lock.
    worker_ = std::jthread([this, request = std::move(request), address = std::move(address),
                            report = std::move(report),
                            recording = std::move(recording)](std::stop_token stop) {
        const UpdateOutcome outcome =
            fleet::runRecordedUpdate(request, address, report, recording, stop);
        QMetaObject::invokeMethod(
            this, [this, outcome] { finish(outcome); }, Qt::QueuedConnection);
    });
}

// The join follows in worker_'s own destructor. As the last member declared it goes first, so the
// thread has ended before the QWidget part it posts to is gone.
UpdaterWindow::~UpdaterWindow() {
    worker_.request_stop();
}

void UpdaterWindow::addStep(const QString& line) {
    // Items show plain text: a file name is never taken for markup.
    steps_->addItem(line);
    steps_->scrollToBottom();
}

void UpdaterWindow::finish(UpdateOutcome outcome) {
    outcome_ = outcome;
    if (outcome == UpdateOutcome::Done) {
        result_->setText(QStringLiteral("Update finished. This window closes in a few seconds."));
        QTimer::singleShot(CloseAfterSuccessMs, this, &QWidget::close);
    } else {
        QPalette palette = result_->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        result_->setPalette(palette);
        result_->setText(QStringLiteral("Update failed."));
    }
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
    // Closing during a transfer stops it; the run then ends as failed.
    worker_.request_stop();
    event->accept();
}

} // namespace velmarix::updater
