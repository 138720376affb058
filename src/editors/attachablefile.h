#pragma once

#include <QString>
#include <QtGlobal>

// Which local files an editor attaches, and how: only regular readable files up to
// maxBytes; pictures and videos (by their last suffix) go into the text, the rest
// become attachment chips.
namespace AttachableFile {

constexpr qint64 maxBytes = 314572800;

enum class Kind
{
    Unusable, // missing, a dangling link, not a regular file, or unreadable
    TooBig,
    Inline,
    Other
};

Kind classify(const QString &path);
// The suffix after the last dot is jpg, jpeg, mp4 or png, in any case.
bool isInlineName(const QString &fileName);
// A file name or path fit for a log line: control characters escaped, long ones cut.
QString forLog(const QString &path);

} // namespace AttachableFile
