#pragma once

#include "common/Status.h"
#include "plant/ConverterImage.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

// Makes (or replaces) the configuration folder `projectDir` from what a converter holds:
// ParGen.xml from the pulled settings and bin/bank.bin with exactly the bytes read. Both files
// replace the old ones together, or nothing changes.
Status writePulledConfiguration(const QString& projectDir, const PulledConfiguration& pulled,
                                const QByteArray& image);

} // namespace velmarix
