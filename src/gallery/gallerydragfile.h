#pragma once

#include "api/jpgexif.h"

#include <QImage>
#include <QString>

// The JPEG a screenshot is dragged out of the gallery as: "tavo-screen-<date>.jpg" (or the
// picture's id when its date is unknown) in the process's private folder, stamped with the
// picture's own date and Software. One file at a time: it stays for the drop target to read
// and goes with the next drag or with the object.
class GalleryDragFile
{
public:
    GalleryDragFile() = default;
    ~GalleryDragFile();
    GalleryDragFile(const GalleryDragFile &) = delete;
    GalleryDragFile &operator=(const GalleryDragFile &) = delete;

    // The folder the files go to; empty for the process's private folder.
    void setDirectory(const QString &dir) { m_dir = dir; }
    // The name without folder and suffix.
    static QString baseName(const JpgExif &exif, const QString &id);
    // Removes the previous file and writes the new one; its full path, or empty (with the
    // reason) when nothing could be written.
    QString write(const QImage &image, const JpgExif &exif, const QString &id, QString *error);
    QString currentPath() const { return m_path; }
    void removeCurrent();

private:
    QString m_dir;
    QString m_path;
};
