#pragma once

#include <QDateTime>
#include <QString>

// The path a saved continuous recording gets in folder: "contiuous_ddMM_HHmm_ss.mp4",
// with "_2", "_3", ... before ".mp4" when that name is taken.
QString continuousSavePath(const QString &folder, const QDateTime &now);
