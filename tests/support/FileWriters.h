#pragma once

// The five files the program replaces, each written by its own writer, in numbered variants
// that differ from each other. Shared by the full-disk tests and the crash soak.

#include "appsettings/SettingsFile.h"
#include "common/AtomicFile.h"
#include "gsd/GsdWriter.h"
#include "localisation/LangExport.h"
#include "pargen/ParGenFile.h"
#include "steps/DeviceImageUnit.h"

#include <QFile>
#include <QString>

namespace velmarix::testing {

enum class Writer { Settings, ParGen, Image, Gsd, LanguageExport };

// The file `writer` replaces in `folder`.
inline QString targetOf(Writer writer, const QString& folder) {
    switch (writer) {
    case Writer::Settings:
        return settingsFilePath(folder);
    case Writer::ParGen:
        return folder + "/ParGen.xml";
    case Writer::Image:
        return folder + "/bank.bin";
    case Writer::Gsd:
        return folder + "/plant.gsd";
    case Writer::LanguageExport:
        break;
    }
    return folder + "/English.lng";
}

// Replaces the file of `writer` in `folder` with its variant number `variant`.
inline Status write(Writer writer, const QString& folder, int variant) {
    const QString path = targetOf(writer, folder);
    switch (writer) {
    case Writer::Settings: {
        AppSettings settings;
        settings.Last_IP = QStringLiteral("10.0.0.%1").arg(variant);
        return Save_Setting(folder, settings);
    }
    case Writer::ParGen: {
        ParGenFields fields = parGenDefaultFields();
        fields.slaveId = QString::number(variant);
        return writeParGen(path, fields);
    }
    case Writer::Image: {
        // A source small enough to be written under the tests' file-size limit.
        const QString parGen = folder + "/source.xml";
        QFile source(parGen);
        if (!source.open(QIODevice::WriteOnly) ||
            source.write(QStringLiteral("<P><PROFIBUS_SLAVE_ID_DEV>%1</PROFIBUS_SLAVE_ID_DEV></P>")
                             .arg(variant)
                             .toUtf8()) < 0 ||
            !source.flush())
            return Status::failure(QStringLiteral("fixture"));
        DeviceImage image;
        if (const Status built = image.Make_Bin(parGen); !built.ok())
            return built;
        return image.saveTo(path);
    }
    case Writer::Gsd:
        return Write_GSD_File(path, variant, 244 - variant);
    case Writer::LanguageExport: {
        LangStrings table;
        table.Load_Default_Lang();
        table.setText(1, QStringLiteral("Variant %1").arg(variant));
        return writeFileAtomically(path, exportLangFile(table));
    }
    }
    return Status::failure(QStringLiteral("unknown writer"));
}

} // namespace velmarix::testing
