#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Qt names files by text: a file whose name is not valid in the system's encoding (UTF-8)
// cannot be opened, listed or removed by such a name. A video named so is reached through
// a symbolic link of the program's own, in its private folder, under a name that can be
// written; the video itself stays where it is, under its name.
namespace NativeVideoNames {

// The names (as stored) of the "*.mp4" files in dir that Qt cannot name, at most `limit`.
QList<QByteArray> unnamableVideos(const QString &dir, int limit);

// A path that reaches the file at nativePath: the link made for it (once per path, in a
// folder of its own so that its name can be the file's name as far as it can be shown).
// Empty when no link can be made.
QString linkFor(const QByteArray &nativePath);

// Whether path is such a link.
bool isLink(const QString &path);

// The file a path stands for, as the system names it: a link's target, else the path.
QByteArray nativePath(const QString &path);

// The folder that holds the file a path stands for.
QString folderOf(const QString &path);

// Removes the file a path stands for (and a link made for it). False when the file stays.
bool remove(const QString &path);

} // namespace NativeVideoNames
