/*
 * Runs one piece of plant work at a time on a worker thread and hands its results to the window's
 * thread in batches. Each action passes start() a body, which reports rows through News into a
 * queue guarded by the mutex. A timer on the object's own thread calls drain(), which empties that
 * queue into signals and, once the body has returned, joins the thread and emits finished(). How
 * the work ended travels separately, through endWith() and takeEnd().
 */
#include "gui/plant/PlantWork.h"

#include "fleet/AuditWork.h"
#include "fleet/PullWork.h"
#include "fleet/RolloutWork.h"
#include "fleet/ScanWork.h"

#include <utility>

namespace velmarix::gui {

namespace {

constexpr int kDrainMs = 100;

} // namespace

// The work's news, kept for the next batch.
class PlantWork::News : public fleet::PlantNews {
public:
    explicit News(PlantWork& work) : work_(work) {}
    // A row counts once at most, even if its news holds several results; news with none of the
    // three still reaches the window but leaves the progress as it was.
    void row(const fleet::RowNews& news) override {
        work_.push(news);
        // Counted here, after its news: a row counted done has its news waiting.
        work_.done_ += news.probe || news.audit || news.outcome;
    }

private:
    PlantWork& work_;
};

PlantWork::PlantWork(QObject* parent) : QObject(parent) {
    drainTimer_.setInterval(kDrainMs);
    connect(&drainTimer_, &QTimer::timeout, this, &PlantWork::drain);
}

PlantWork::~PlantWork() {
    // The bodies watch these two sources, not the jthread's own token, so both must be asked
    // before the join or it would wait for the work to run its full course.
    noNewWork_.request_stop();
    stopRunning_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

template <typename Body> void PlantWork::start(int total, Body body) {
    if (busy())
        return;
    // A stop once requested cannot be withdrawn, so each start needs fresh sources.
    noNewWork_ = {};
    stopRunning_ = {};
    done_ = 0;
    ended_ = false;
    total_ = total;
    emit progress(0, total_);
    // Clears the previous result before the thread exists, so it cannot overwrite one the new body
    // sets.
    endWith({});
    thread_ = std::jthread([this, body = std::move(body)]() mutable {
        News news(*this);
        body(news);
        ended_ = true;
    });
    drainTimer_.start();
}

void PlantWork::push(RowChange change) {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(change));
}

void PlantWork::drain() {
    const bool ended = ended_; // read before the last news, so none is left behind
    std::vector<RowChange> taken;
    {
        const std::lock_guard lock(mutex_);
        // Swapping keeps the lock short and lets the signals go out without it, so slots never
        // hold up the worker.
        taken.swap(pending_);
    }
    if (!taken.empty())
        emit changes(QList<RowChange>(taken.begin(), taken.end()));
    emit progress(done_, total_);
    if (!ended)
        return;
    drainTimer_.stop();
    // Joining makes busy() false before finished() goes out, so a slot may start the next work at
    // once.
    thread_.join();
    emit finished();
}

void PlantWork::scan(std::vector<std::uint32_t> addresses) {
    const int total = static_cast<int>(addresses.size());
    start(total, [this, addresses = std::move(addresses)](News& news) mutable {
        fleet::ScanWork(std::move(addresses), {}).run(tokens(), news);
    });
}

void PlantWork::audit(QList<fleet::PlantTarget> targets) {
    const int total = static_cast<int>(targets.size());
    start(total, [this, targets = std::move(targets)](News& news) mutable {
        fleet::AuditWork(std::move(targets)).run(tokens(), news);
    });
}

void PlantWork::update(QList<fleet::PlantTarget> targets, fleet::RolloutSettings settings,
                       const LangStrings& texts) {
    // start() checks too, but by then texts_ would have been overwritten while a running update
    // may be reading it.
    if (busy())
        return;
    texts_ = texts;
    settings.texts = &texts_;
    const int total = static_cast<int>(targets.size());
    start(total, [this, targets = std::move(targets),
                  settings = std::move(settings)](News& news) mutable {
        fleet::RolloutWork work(std::move(targets), std::move(settings));
        fleet::RolloutFirmware firmware = work.prepare();
        if (!firmware.status.ok())
            return endWith({std::move(firmware.status), {}});
        endWith({Status::success(), firmware.skipped});
        work.run(tokens(), news);
        // A stage that stopped the update is said, as rollout says it.
        if (work.stageStop())
            endWith({Status::failure(stageStopText(*work.stageStop(), texts_)), firmware.skipped});
    });
}

void PlantWork::pull(std::uint32_t address, QString projectDir) {
    start(1, [this, address, projectDir = std::move(projectDir)](News& news) {
        fleet::ConverterPull pull =
            fleet::pullWork(address, projectDir, false, stopRunning_.get_token(), news);
        endWith({std::move(pull.made), {}});
    });
}

void PlantWork::endWith(End end) {
    const std::lock_guard lock(mutex_);
    end_ = std::move(end);
}

PlantWork::End PlantWork::takeEnd() {
    const std::lock_guard lock(mutex_);
    return std::exchange(end_, {});
}

void PlantWork::stop() {
    if (!noNewWork_.stop_requested())
        noNewWork_.request_stop();
    else
        stopRunning_.request_stop();
}

} // namespace velmarix::gui
