#include "projects/ProjectFolders.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "localisation/TextIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmarix {

namespace {

// Maps ASCII letters only: "a" (97) becomes "A" (65), while "é" and "É" stay different.
QString asciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// The device names Windows keeps in every folder, with or without an extension ("NUL.txt").
bool isWindowsDeviceName(const QString& name) {
    const QString stem = asciiUpper(name.section(u'.', 0, 0).trimmed());
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"),
                                   QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (fixed.contains(stem))
        return true;
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

} // namespace

bool isProjectFolderName(const QString& name) {
    // A folder still being made, or one a killed writer left, is no configuration.
    return isSingleFileName(name) && !isWriterOwnName(name);
}

bool isValidNewProjectName(const QString& name) {
    if (!isProjectFolderName(name) || !fitsFileNameLimit(name))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return false;
    }
    // Windows drops a trailing dot or blank and keeps device names to itself: such a folder
    // made here would not open there, or be another configuration's.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    return !isWindowsDeviceName(name);
}

QString parGenPath(const QString& projectDir) {
    return joinPath(projectDir, QStringLiteral("ParGen.xml"));
}

bool projectFolderExists(const QString& dirProjects, const QString& name) {
    return isProjectFolderName(name) && QFileInfo(joinPath(dirProjects, name)).isDir();
}

Status checkNewConfigurationName(const QString& dirProjects, const QString& name) {
    if (name.isEmpty())
        return Status::refusal(text::NameEmpty);
    if (!isValidNewProjectName(name))
        return Status::refusal(text::NameNotValid);
    // Only a folder of that name is an existing configuration; a file there makes the folder
    // impossible to create, which createProjectFolder refuses.
    if (projectFolderExists(dirProjects, name))
        return Status::refusal(text::NameExists);
    return Status::success();
}

Status createProjectFolder(const QString& dirProjects, const QString& name) {
    if (Status checked = checkNewConfigurationName(dirProjects, name); !checked.ok())
        return checked;
    const QString folder = joinPath(dirProjects, name);
    // Made whole under a hidden name, then put in place: never seen without its bin folder.
    StagedFiles made(dirProjects);
    Status status = made.makeFolder(folder);
    if (status.ok())
        status = made.makeFolder(joinPath(folder, QStringLiteral("bin")));
    if (status.ok())
        status = made.commit();
    if (!status.ok())
        return Status::refusal(QFileInfo(folder).isDir() ? text::NameExists : text::NameNotValid);
    return Status::success();
}

QStringList Load_Existing_Configuration(const QString& dirProjects) {
    QStringList names =
        QDir(dirProjects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Hidden on Linux already; on Windows a leading dot hides nothing.
    names.removeIf([](const QString& name) { return isWriterOwnName(name); });
    return names;
}

// The first match wins when names differ only in ASCII letter case; -1 means none.
int Search_Open_Conf(const QStringList& names, const QString& name) {
    const QString wanted = asciiUpper(name);
    for (int i = 0; i < names.size(); ++i)
        if (asciiUpper(names[i]) == wanted)
            return i;
    return -1;
}

} // namespace velmarix
