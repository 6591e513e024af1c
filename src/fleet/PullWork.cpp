/*
 * Runs the pull of one converter as a run with a single row: the converter is read first, then the
 * listener gets the row's probe, a tally of 1 of 1 and the end, in that order.
 */
#include "fleet/PullWork.h"

#include "localisation/TextIds.h"
#include "projects/ProjectFolders.h"

namespace velmarix::fleet {

Status checkPullName(const QString& dirProjects, const QString& name, bool replace) {
    Status checked = checkNewConfigurationName(dirProjects, name);
    // With `replace`, a name already in use becomes a success; other refusals stand.
    if (replace && checked.textNumber() == text::NameExists)
        return Status::success();
    return checked;
}

ConverterPull pullWork(std::uint32_t address, const QString& projectDir, bool force,
                       std::stop_token stop, PlantNews& news, const WriteRecorder* recorder) {
    ConverterPull pull = pullConverter(address, projectDir, force, stop, recorder);
    RowNews ended(0, address);
    ended.probe = pull.probe;
    news.row(ended);
    Tally tally;
    tally.total = 1;
    tally.done = 1;
    tally.found = pull.probe.kind == Probe::Kind::Converter;
    news.progress(tally);
    news.end({stop.stop_requested(), 0, 0, {}});
    return pull;
}

} // namespace velmarix::fleet
