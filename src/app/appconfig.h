#pragma once

#include <QString>
#include <QVariant>

// The optional "config.ini" in the application data folder: local overrides
// (service addresses, scrambling seeds). Missing file or key gives the default.
namespace AppConfig {

// The application data folder (~/.local/share/Morvatex/Tavo once the names are set).
QString dataDir();
// Creates the data folder when missing and keeps it private to its owner (0700).
bool ensureDataDir();
// Makes a file private to its owner (0600), creating it empty when missing, so that
// a secret written into it later is never readable by others.
bool makeOwnerOnlyFile(const QString &path);
QString configIniPath();
QVariant value(const QString &key, const QVariant &defaultValue = QVariant());

} // namespace AppConfig
