#pragma once

#include <QString>
#include <QStringList>

// Small media files made by the ffmpeg program for the player tests.
namespace MediaFiles {

// Runs ffmpeg with the arguments (quiet, overwriting); true on exit 0.
bool ffmpeg(const QStringList &arguments);
// A 5-s H.264/AAC MP4 (160x120 test picture, 440 Hz tone).
bool makeMp4(const QString &path, int seconds = 5);
// A 5-s Ogg Opus file.
bool makeOpus(const QString &path, int seconds = 5);
// A video in one colour ("red", "0x00ff00").
bool makeSolidVideo(const QString &path, const QString &colour, int seconds = 2);
// The duration in milliseconds ffprobe reads, -1 when it reads none.
qint64 probeDurationMs(const QString &path);
// "codec_name" of the first audio stream and "format_name" of the container.
QString probeAudioCodec(const QString &path);
QString probeFormat(const QString &path);

} // namespace MediaFiles
