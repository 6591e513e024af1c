#include "plant/ConfigurationNames.h"

#include "common/Ipv4Text.h"
#include "projects/ProjectFolders.h"

#include <QSet>

namespace velmarix {

namespace {

QString nameFromStation(const QByteArray& station) {
    QString name;
    for (const char c : station) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += kept ? QLatin1Char(c) : QLatin1Char('_');
    }
    if (name.isEmpty())
        return QStringLiteral("converter");
    // A station named like a device Windows keeps (CON, COM1) gets a name a folder can take.
    return isValidNewProjectName(name) ? name : name + QLatin1Char('_');
}

} // namespace

QStringList configurationNamesFor(const QList<FoundConverter>& converters) {
    QStringList names;
    QSet<QString> taken;
    for (const FoundConverter& converter : converters) {
        // No "~" can be in the name yet, since nameFromStation turns it into "_". The loop below
        // can therefore cut at "~" and swap "~2" for "~3" instead of piling them up.
        QString name = nameFromStation(converter.stationName);
        if (taken.contains(name.toLower()))
            name += QLatin1Char('-') + dottedText(converter.address).replace(u'.', u'-');
        // Only a station literally named like another's suffixed name gets this far.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = name.section(u'~', 0, 0) + QStringLiteral("~%1").arg(n);
        taken.insert(name.toLower());
        names << name;
    }
    return names;
}

} // namespace velmarix
