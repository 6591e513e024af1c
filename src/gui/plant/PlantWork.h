#pragma once

#include "common/Status.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/PlantNews.h"
#include "fleet/PlantPlan.h"
#include "localisation/LangStrings.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmarix::gui {

// What plant work learned of one address; the window applies these in batches.
using RowChange = fleet::RowNews;

// Runs the plant library's scan, audit, rollout and pull off the window's thread, as the plant
// commands run them. News goes to the window in batches, a few times a second, so a plant of any
// size never floods its event loop. One piece of work at a time.
class PlantWork : public QObject {
    Q_OBJECT
public:
    explicit PlantWork(QObject* parent = nullptr);
    ~PlantWork() override; // stops what runs and waits for it

    bool busy() const { return thread_.joinable(); }
    void scan(std::vector<std::uint32_t> addresses);
    void audit(QList<fleet::PlantTarget> targets);
    // The targets of a checked plan. Reads the firmware first, here, not on the window's thread
    // (two reads of up to 16 MiB); when it changed while read, or nothing would be sent, nothing
    // is sent and takeEnd() says why.
    void update(QList<fleet::PlantTarget> targets, fleet::RolloutSettings settings,
                const LangStrings& texts);
    // Reads the converter at `address` and makes the configuration `projectDir` from it, as
    // velmarix-cli pull does without --force.
    // The configuration made is recorded in the history of `dirData` before it is written.
    void pull(std::uint32_t address, QString projectDir, QString dirData, const LangStrings& texts);
    // How the last piece of work ended, once it has: success or why nothing (more) was done,
    // and the firmware file an update found missing and so skipped.
    struct End {
        Status status = Status::success();
        QString firmwareSkipped;
    };
    End takeEnd();
    // The first call starts nothing new and lets what runs end within its limits (as the first
    // Ctrl-C does); a second stops what runs.
    void stop();
    bool stopping() const { return noNewWork_.stop_requested(); }

signals:
    void changes(const QList<RowChange>& changes);
    void progress(int done, int total);
    void finished();

private:
    class News;
    template <typename Body> void start(int total, Body body);
    void push(RowChange change);
    void endWith(End end);
    void drain();
    fleet::StopTokens tokens() const { return {noNewWork_.get_token(), stopRunning_.get_token()}; }

    std::mutex mutex_;
    std::vector<RowChange> pending_;
    std::atomic<int> done_ = 0;
    std::atomic<bool> ended_ = false;
    int total_ = 0;
    std::stop_source noNewWork_;
    std::stop_source stopRunning_;
    End end_;
    LangStrings texts_; // the worker's own copy: the window may switch language meanwhile
    QTimer drainTimer_;
    std::jthread thread_;
};

} // namespace velmarix::gui
