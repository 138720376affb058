#include "recording/continuoussavename.h"

#include <QDir>
#include <QFileInfo>

QString continuousSavePath(const QString &folder, const QDateTime &now)
{
    const QDir dir(folder);
    const QString base =
        QStringLiteral("contiuous_") + now.toString(QStringLiteral("ddMM_HHmm_ss"));
    QString path = dir.filePath(base + QStringLiteral(".mp4"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.mp4").arg(base).arg(n));
    return path;
}
