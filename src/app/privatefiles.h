#pragma once

#include <QString>

// Files of the data folder that only the user may read: the folder is 0700, the
// databases, logs and settings 0600.
namespace PrivateFiles {

// Creates the folder with its parents and restricts it to the owner.
bool ensureDir(const QString &dir);

// Creates the file (and its folder) when missing and restricts it, and the SQLite companions
// ("-wal", "-shm", "-journal") present beside it, to the owner. Called before
// SQLite opens the file, whose companions then inherit the mode.
bool restrictFile(const QString &path);

// `text` as part of a file name: unchanged when it holds only ASCII letters,
// digits and "@._+-" and does not start with a dot; otherwise every other
// character (and a leading dot) is percent-encoded, so no two texts share a name.
QString fileNamePart(const QString &text);

// The process's own folder for temporary files (voice messages, buffers): created on
// first use under the system's temporary folder, mode 0700, removed when the process
// ends. Empty when it cannot be created.
QString processTempDir();
// Removes that folder with what it holds, if it was made: for an end that runs no
// static destructors.
void removeProcessTempDir();

} // namespace PrivateFiles
