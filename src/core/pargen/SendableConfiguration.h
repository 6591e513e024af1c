#pragma once

#include "common/Status.h"
#include "pargen/ParGenFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmarix {

// A configuration fit to be sent to a converter: its ParGen.xml read once, every value the
// image is made of there and passing the Set Communication dialog's checks, and the image built
// from that one reading, so what was checked is what is sent.
struct SendableConfiguration {
    ParGenFields fields;
    QByteArray image;
};

// Why an image built from this file would hold nothing but defaults (no file, or its first node
// is no element); nothing otherwise, also when the file cannot be read at all (building the
// image says why).
std::optional<Status> whyImageOfDefaults(const QString& fileParGen);

// Refused, before anything is sent: no ParGen.xml (a configuration made and never set, or left
// by a killed command), a file that is not well-formed or whose values read as defaults (its
// first node is no element, or a value the image takes is missing), and values the dialog
// refuses.
Result<SendableConfiguration> readSendableConfiguration(const QString& fileParGen);

} // namespace velmarix
