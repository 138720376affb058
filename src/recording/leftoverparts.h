#pragma once

#include <QString>
#include <QStringList>

// The unfinished files a run ends without removing when it is killed: a region recording
// and a trim each write a hidden ".part" file beside their target and rename it only once
// it is complete.
namespace LeftoverParts {

// The paths of such files in folder: regular files of this user named exactly as a
// recording or a trim names them. Nothing else of the folder is listed.
QStringList find(const QString &folder);

// Removes the files find() listed, logging each with its size; a file gone meanwhile or
// no longer such a file is left alone. Returns how many were removed.
int remove(const QStringList &paths);

} // namespace LeftoverParts
