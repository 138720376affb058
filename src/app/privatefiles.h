#pragma once

#include <QString>

// Files of the data folder that only the user may read: the folder is 0700, the
// databases, logs and settings 0600.
namespace PrivateFiles {

// Creates the folder with its parents and restricts it to the owner.
bool ensureDir(const QString &dir);

// Creates the file when missing and restricts it, and the SQLite companions
// ("-wal", "-shm", "-journal") present beside it, to the owner. Called before
// SQLite opens the file, whose companions then inherit the mode.
void restrictFile(const QString &path);

// `text` as part of a file name: unchanged when it holds only ASCII letters,
// digits and "@._+-" and does not start with a dot; otherwise every other
// character (and a leading dot) is percent-encoded, so no two texts share a name.
QString fileNamePart(const QString &text);

} // namespace PrivateFiles
