#include "gui/plant/PlantWork.h"

#include "fleet/ConverterPull.h"
#include "fleet/ParallelRun.h"
#include "fleet/PlantPace.h"

#include <utility>

namespace velmarix::gui {

namespace {

constexpr int kDrainMs = 100;

} // namespace

PlantWork::PlantWork(QObject* parent) : QObject(parent) {
    drainTimer_.setInterval(kDrainMs);
    connect(&drainTimer_, &QTimer::timeout, this, &PlantWork::drain);
}

PlantWork::~PlantWork() {
    noNewWork_.request_stop();
    stopRunning_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

template <typename Body> void PlantWork::start(int total, Body body) {
    if (busy())
        return;
    noNewWork_ = {};
    stopRunning_ = {};
    done_ = 0;
    ended_ = false;
    total_ = total;
    emit progress(0, total_);
    endWith({});
    thread_ = std::jthread([this, body = std::move(body)]() mutable {
        body();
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
        taken.swap(pending_);
    }
    if (!taken.empty())
        emit changes(QList<RowChange>(taken.begin(), taken.end()));
    emit progress(done_, total_);
    if (!ended)
        return;
    drainTimer_.stop();
    thread_.join();
    emit finished();
}

void PlantWork::scan(std::vector<std::uint32_t> addresses) {
    const int total = static_cast<int>(addresses.size());
    start(total, [this, addresses = std::move(addresses)] {
        fleet::ProbeLimits limits;
        limits.busy.noNewTry = noNewWork_.get_token(); // Stop asks a busy converter no more
        fleet::runInParallel(addresses.size(), fleet::ScanParallel, fleet::NewAddressSpacing,
                             noNewWork_.get_token(), [&](std::size_t i) {
                                 RowChange change(addresses[i]);
                                 change.probe = fleet::probeAddress(
                                     addresses[i], static_cast<std::uint16_t>(i + 1), limits,
                                     stopRunning_.get_token());
                                 push(std::move(change));
                                 ++done_;
                             });
    });
}

void PlantWork::audit(QList<PlantJob> jobs) {
    const int total = static_cast<int>(jobs.size());
    start(total, [this, jobs = std::move(jobs)] {
        fleet::runInParallel(static_cast<std::size_t>(jobs.size()), fleet::AuditParallel,
                             fleet::NewAddressSpacing, noNewWork_.get_token(), [&](std::size_t i) {
                                 const PlantJob& job = jobs[static_cast<qsizetype>(i)];
                                 RowChange change(job.address);
                                 change.audit = fleet::auditConverter(job.projectDir, job.address,
                                                                      stopRunning_.get_token());
                                 push(std::move(change));
                                 ++done_;
                             });
    });
}

void PlantWork::update(QList<PlantJob> jobs, fleet::RolloutSettings settings,
                       const LangStrings& texts) {
    if (busy())
        return;
    texts_ = texts;
    settings.texts = &texts_;
    const int total = static_cast<int>(jobs.size());
    start(total, [this, jobs = std::move(jobs), settings = std::move(settings)]() mutable {
        const Result<QString> missing = fleet::takeRolloutFirmware(settings);
        if (!missing.ok())
            return endWith({missing.status(), {}});
        if (Status sends = fleet::somethingToSend(settings.options); !sends.ok())
            return endWith({std::move(sends), {}});
        endWith({Status::success(), missing.value()});
        settings.busy.noNewTry = noNewWork_.get_token(); // Stop asks a busy converter no more
        fleet::runInParallel(
            static_cast<std::size_t>(jobs.size()), fleet::UpdateParallel,
            std::chrono::microseconds(0), noNewWork_.get_token(), [&](std::size_t i) {
                // Through const: a non-const QList access detaches (copies) the list the other
                // workers are reading.
                const PlantJob& job = std::as_const(jobs)[static_cast<qsizetype>(i)];
                RowChange started(job.address);
                started.percent = 0;
                push(std::move(started));
                int lastPercent = -1;
                QString lastStep;
                RowChange ended(job.address);
                ended.outcome = fleet::updateConverter(
                    job.projectDir, job.image, job.address, settings, stopRunning_.get_token(),
                    [&](const QString& step, int percent) {
                        // Only real news: a 16 MiB firmware reports a percentage per block.
                        if (percent == lastPercent && step == lastStep)
                            return;
                        lastPercent = percent;
                        lastStep = step;
                        RowChange change(job.address);
                        change.percent = percent;
                        change.step = step;
                        push(std::move(change));
                    });
                push(std::move(ended));
                ++done_;
            });
    });
}

void PlantWork::pull(std::uint32_t address, QString projectDir) {
    start(1, [this, address, projectDir = std::move(projectDir)] {
        fleet::ConverterPull pull =
            fleet::pullConverter(address, projectDir, false, stopRunning_.get_token());
        RowChange change(address);
        change.probe = std::move(pull.probe);
        push(std::move(change));
        endWith({std::move(pull.made), {}});
        ++done_;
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
