#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The zip archive of a log report, built in memory from files of one folder.
namespace LogArchive {

// "user-description.txt": the user's description of the problem, added last.
QString descriptionFileName();

// The log files of a report in archive order: the chat logs, the rotated application
// logs, the updater's log and the current application log.
QStringList logFileNames();

// Writes the text, as UTF-8 without a line end added, to the description file of the
// folder, replacing an older one; the file is the owner's only. False when it cannot
// be written.
bool writeDescription(const QString &folder, const QString &text);

// One deflated entry per file of `names` (bare names, in order) that opens for reading,
// each read whole; a missing file is left out, one that does not open with a warning.
QByteArray zip(const QString &folder, const QStringList &names);

} // namespace LogArchive
