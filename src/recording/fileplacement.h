#pragma once

#include <QString>

// Writing a file under a name without touching what another program or the user put
// there: the data goes to a new file of our own, which is then renamed into place.
namespace FilePlacement {

// Creates a new, empty file in folder, named ".<prefix>-<random>.part", that did not
// exist before (never an existing one). Its mode follows the umask, as a file a program
// writes. Returns its path, or empty with the reason in *error (and its errno in
// *errorNumber).
QString createTemporary(const QString &folder, const QString &prefix, QString *error,
                        int *errorNumber = nullptr);

// Whether name is one createTemporary makes for a prefix that prefixPattern (a regular
// expression) matches in full.
bool isTemporaryName(const QString &name, const QString &prefixPattern);

// Renames from to `to`, replacing a file of that name in one step (same file system).
bool replace(const QString &from, const QString &to, QString *error);

// Renames from to `to` only while no file has that name; a name taken meanwhile fails
// and keeps both files.
bool placeNew(const QString &from, const QString &to, QString *error, int *errorNumber = nullptr);

// Copies from into a new file of folder (createTemporary) and renames it over `to`,
// every write checked. False with the reason when any step fails; the new file is then
// removed.
bool copyOver(const QString &from, const QString &to, QString *error);

} // namespace FilePlacement
