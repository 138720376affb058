#pragma once

#include <QString>

#include <cstdarg>

// The H.264 encoder's name: "libx264", or empty when the hardware-encoding setting
// is on (this platform has none, so the start then fails at opening the encoder).
QString videoEncoderName();

// The libraries' log callback (process-wide, any thread). Messages up to the info
// level are gathered into whole lines per thread and logged at debug level as
// "[FFmpeg:<item>] <text>".
void ffmpegLogCallback(void *object, int level, const char *format, va_list arguments);

// Routes the libraries' log to ffmpegLogCallback.
void installFfmpegLogCallback();
