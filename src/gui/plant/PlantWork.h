#pragma once

#include "common/Status.h"
#include "fleet/ConverterAudit.h"
#include "fleet/ConverterProbe.h"
#include "fleet/ConverterUpdate.h"
#include "localisation/LangStrings.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmarix::gui {

// What plant work learned of one address; the window applies these in batches.
struct RowChange {
    explicit RowChange(std::uint32_t at = 0) : address(at) {}
    std::uint32_t address = 0;
    std::optional<fleet::Probe> probe;              // a scan looked at it
    std::optional<fleet::ConverterAudit> audit;     // an audit compared it
    std::optional<fleet::ConverterOutcome> outcome; // an update ended
    std::optional<int> percent;                     // an update is under way
    QString step;                                   // its current step
};

// A converter to audit or update, and the configuration it is compared with.
struct PlantJob {
    std::uint32_t address = 0;
    QString projectDir;
    QByteArray image; // for an update: the image its check passed, the one sent
};

// Scans, audits and updates off the window's thread, many addresses at a time, with the limits
// and code of the plant commands. News goes to the window in batches, a few times a second, so
// a plant of any size never floods its event loop. One piece of work at a time.
class PlantWork : public QObject {
    Q_OBJECT
public:
    explicit PlantWork(QObject* parent = nullptr);
    ~PlantWork() override; // stops what runs and waits for it

    bool busy() const { return thread_.joinable(); }
    void scan(std::vector<std::uint32_t> addresses);
    void audit(QList<PlantJob> jobs);
    // Reads the firmware first, here, not on the window's thread (two reads of up to 16 MiB);
    // when it changed while read, nothing is sent and takeEnd() says why.
    void update(QList<PlantJob> jobs, fleet::RolloutSettings settings, const LangStrings& texts);
    // Reads the converter at `address` and makes the configuration `projectDir` from it, as
    // velmarix-cli pull does without --force.
    void pull(std::uint32_t address, QString projectDir);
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
    template <typename Body> void start(int total, Body body);
    void push(RowChange change);
    void endWith(End end);
    void drain();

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
