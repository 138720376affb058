#include "gallery/gallerydragfile.h"

#include "app/jpegexif.h"
#include "app/privatefiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>

GalleryDragFile::~GalleryDragFile()
{
    removeCurrent();
}

QString GalleryDragFile::baseName(const JpgExif &exif, const QString &id)
{
    if (exif.dateTimeOriginal.isValid())
        return QStringLiteral("tavo-screen-") +
               exif.dateTimeOriginal.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    // The id comes from the service: made safe as a file name.
    return PrivateFiles::fileNamePart(id.isEmpty() ? QStringLiteral("picture") : id.left(64));
}

void GalleryDragFile::removeCurrent()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

QString GalleryDragFile::write(const QImage &image, const JpgExif &exif, const QString &id,
                               QString *error)
{
    removeCurrent();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (image.isNull())
        return fail(QStringLiteral("no picture"));
    const QString dir = m_dir.isEmpty() ? PrivateFiles::processTempDir() : m_dir;
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return fail(QStringLiteral("no private folder"));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (!image.save(&buffer, "JPG", 80))
        return fail(QStringLiteral("the picture could not be encoded"));
    const QDateTime when =
        exif.dateTimeOriginal.isValid() ? exif.dateTimeOriginal : QDateTime::currentDateTime();
    const QString software = exif.software.isEmpty() ? QStringLiteral("UNKNOWN") : exif.software;
    if (!rewriteJpegExif(&buffer, when, software))
        return fail(QStringLiteral("the picture could not be stamped"));

    const QString path = dir + QLatin1Char('/') + baseName(exif, id) + QStringLiteral(".jpg");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    m_path = path;
    return path;
}
