#pragma once

#include "common/Status.h"
#include "fleet/ConverterPull.h"
#include "fleet/PlantNews.h"

#include <QString>
#include <cstdint>
#include <stop_token>

namespace velmarix::fleet {

// Whether pull may make the configuration `name` in `dirProjects`: a new configuration's name
// (checkNewConfigurationName), or with `replace` one that exists.
Status checkPullName(const QString& dirProjects, const QString& name, bool replace);

// Reads the converter at `address` and makes the configuration `projectDir` from it
// (pullConverter; `force` replaces it and takes an image whose other fields are not rebuilt).
// The probe is the row's news.
ConverterPull pullWork(std::uint32_t address, const QString& projectDir, bool force,
                       std::stop_token stop, PlantNews& news,
                       const WriteRecorder* recorder = nullptr);

} // namespace velmarix::fleet
