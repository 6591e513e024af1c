#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmarix {

// The five values the program remembers between runs, in `Velmarix.xml`.
struct AppSettings {
    QString Project_Name;
    QString Last_IP = QStringLiteral("192.168.2.205");
    QString Language_Name = QStringLiteral("English");
    bool Enable_Internet = false;
    bool Enable_Update = false;
};

struct AppSettingsRead {
    AppSettings settings;
    bool fileExists = false;
    Status status = Status::success(); // a file that is not well-formed: defaults and its error
    bool valuesIgnored = false; // well-formed, but its first node is no element: all defaults

    // What to tell the user once about the file, if anything.
    std::optional<QString> notice() const;
};

QString settingsFilePath(const QString& dirProgram);

// Reads the values from a document's bytes; each missing value takes its default.
AppSettingsRead parseAppSettings(const QByteArray& bytes);
// Reads `Velmarix.xml` in `dirProgram`; no file gives all defaults.
AppSettingsRead readAppSettings(const QString& dirProgram);

QByteArray serializeAppSettings(const AppSettings& settings);
// `Save_Setting`: replaces `Velmarix.xml` in `dirProgram` whole.
Status Save_Setting(const QString& dirProgram, const AppSettings& settings);

} // namespace velmarix
