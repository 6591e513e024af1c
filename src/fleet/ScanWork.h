#pragma once

#include "fleet/ConverterProbe.h"
#include "fleet/PlantNews.h"
#include "fleet/PlantPace.h"
#include "plant/PlantState.h"

#include <cstdint>
#include <vector>

namespace velmarix::fleet {

struct ScanSettings {
    int parallel = ScanParallel;
    ProbeLimits limits;
};

// Which converters answer at the addresses given, and what each holds (read only): each address
// pinged once, many at a time and a bounded number of new ones a second.
class ScanWork {
public:
    ScanWork(std::vector<std::uint32_t> addresses, ScanSettings settings);

    // Each address that ends is news; a busy converter is asked again until no new work.
    WorkEnd run(const StopTokens& stop, PlantNews& news);

    const Tally& tally() const { return tally_; }
    // In the order of the addresses given; those never looked at are Stopped.
    const std::vector<Probe>& probes() const { return probes_; }
    StateCounts counts() const;

private:
    std::vector<std::uint32_t> addresses_;
    ScanSettings settings_;
    std::vector<Probe> probes_;
    Tally tally_;
};

} // namespace velmarix::fleet
