/*
 * Turns a ParGen.xml path into checked dialog fields and the image to send, or into the first
 * reason it cannot. readSendableConfiguration loads the file once and hands that one document to
 * the completeness test, the dialog's checks and the image builder, in that order, stopping at the
 * first failure. whyImageOfDefaults asks only whether the file would yield nothing but defaults.
 */
#include "pargen/SendableConfiguration.h"

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace velmarix {

namespace {

// The elements the image is made of that the file lacks (or holds as anything but text); the
// gateway's octets count only while the gateway is on, as only then do they reach the image.
QStringList missingImageValues(const ParGenDocument& doc) {
    const bool gateway = gatewayOn(doc.text(ParGenKey::EN_GAT));
    QStringList missing;
    for (int i = 0; i < ParGenKeyCount; ++i) {
        const auto key = static_cast<ParGenKey>(i);
        if (key == ParGenKey::PORT || key == ParGenKey::SLAVE_BAUDRATE)
            continue; // written, never read back
        const bool gatewayOctet = key >= ParGenKey::GAT1 && key <= ParGenKey::GAT4;
        if (gatewayOctet && !gateway)
            continue;
        // An element that is present passes here whatever its text says; Controllo_Dati judges the
        // content later.
        if (!doc.text(key))
            missing << QString::fromLatin1(parGenElementName(key));
    }
    return missing;
}

Status valuesAllRead(const ParGenDocument& doc, const QString& path) {
    // With every value reading as missing, EN_GAT counts as off and the list below would name 13
    // elements, so the single cause is reported instead.
    if (doc.valuesIgnored())
        return Status::failure(valuesIgnoredReason(path));
    if (const QStringList missing = missingImageValues(doc); !missing.isEmpty())
        return Status::failure(
            QStringLiteral("The values in \"%1\" could not all be read: it lacks %2, which "
                           "would read as defaults.")
                .arg(QDir::toNativeSeparators(path), missing.join(QStringLiteral(", "))));
    return Status::success();
}

} // namespace

std::optional<Status> whyImageOfDefaults(const QString& path) {
    if (!QFileInfo::exists(path))
        return Status::refusal(text::ParGenMissing);
    ParGenDocument doc;
    if (doc.load(path).ok() && doc.valuesIgnored())
        return Status::failure(valuesIgnoredReason(path));
    return std::nullopt;
}

Result<SendableConfiguration> readSendableConfiguration(const QString& path) {
    if (!QFileInfo::exists(path))
        return Status::refusal(text::ParGenMissing);
    ParGenDocument doc;
    if (const Status loaded = doc.load(path); !loaded.ok())
        return loaded;
    if (const Status read = valuesAllRead(doc, path); !read.ok())
        return read;
    SendableConfiguration sendable{dialogFieldsFrom(doc), {}};
    if (const Status checked = Controllo_Dati(sendable.fields); !checked.ok())
        return checked;
    ConfigRecord record;
    // applyParGen overwrites only the settable fields, so the rest of the image needs its reset
    // values put in first.
    Reset_Config(record);
    applyParGen(record, doc);
    sendable.image = imageOf(record);
    return sendable;
}

} // namespace velmarix
