#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The EXIF summary of a picture: the Software text and DateTimeOriginal.
struct JpgExif
{
    QString software;           // empty when absent
    QDateTime dateTimeOriginal; // invalid when absent

    // Read from JPEG bytes; anything else (or no EXIF) gives an empty summary.
    static JpgExif fromJpeg(const QByteArray &bytes);
};
