#pragma once

#include <QDateTime>
#include <QString>

// The path of a new capture file in `dir` with extension `ext` ("png", "mp4"):
// Tavo_ddMM_HHmm.ext, then _2, _3 and so on for further files of that minute. The
// number starts after the files of that minute and extension the folder holds and
// moves on past any name that exists, so no file is ever replaced.
QString captureFilePath(const QString &dir, const QString &ext, const QDateTime &now);

// A regular expression for the names without extension that captureFilePath gives.
QString captureBaseNamePattern();
