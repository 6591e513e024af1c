/*
 * Stages the folders and both files of a configuration and commits them in one step, each stage
 * running only while the ones before it succeeded.
 */
#include "plant/PulledConfigurationFiles.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "image/DeviceImage.h"
#include "pargen/ParGenFile.h"
#include "projects/ProjectFolders.h"

#include <QFileInfo>

namespace velmarix {

Status writePulledConfiguration(const QString& projectDir, const PulledConfiguration& pulled,
                                const QByteArray& image) {
    // The record goes beside the configurations, where the next program looks for it.
    StagedFiles files(QFileInfo(projectDir).absolutePath());
    // An existing folder is kept and only its two files are replaced; a new one has to be staged
    // before anything inside it.
    Status staged =
        QFileInfo(projectDir).isDir() ? Status::success() : files.makeFolder(projectDir);
    if (staged.ok() && !QFileInfo(joinPath(projectDir, QStringLiteral("bin"))).isDir())
        staged = files.makeFolder(joinPath(projectDir, QStringLiteral("bin")));
    if (staged.ok())
        staged = files.stage(parGenPath(projectDir), serializeParGen(pulled.fields));
    if (staged.ok())
        staged = files.stage(bankBinPath(projectDir), image);
    // Reached only with everything staged; otherwise the first failure is returned.
    if (staged.ok())
        staged = files.commit();
    return staged;
}

} // namespace velmarix
