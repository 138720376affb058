#pragma once

#include "gallery/fullscreendisplaybase.h"

#include <QPixmap>
#include <QString>

class QLabel;
class WaitingSpinnerWidget;

// A picture shown full screen: loaded by URL through the image cache (with the author's
// header and a download button), or handed over already in memory.
class DisplayImage : public FullScreenDisplayBase
{
    Q_OBJECT
public:
    DisplayImage(const QString &url, int userId, const QDateTime &date, QWidget *parent = nullptr);
    DisplayImage(const QPixmap &pixmap, const QString &url, QWidget *parent = nullptr);

    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }
    void setPixmap(const QPixmap &pixmap, const QString &url);
    void fitPixmap(const QPixmap &pixmap);

    QString url() const { return m_url; }
    QPixmap pixmap() const { return m_pixmap; }
    QPixmap scaledPixmap() const { return m_scaledPixmap; }
    QLabel *imageLabel() const { return m_imageLabel; }
    WaitingSpinnerWidget *spinner() const { return m_spinner; }

    // Writes the picture of url to path: the downloaded bytes unchanged when the store
    // holds them, else the picture encoded in the format of path's suffix (PNG without a
    // known one). False, with the reason, when nothing complete was written.
    static bool writePicture(const QString &path, const QString &url, const QPixmap &pixmap,
                             QString *reason);

private:
    void build();
    void load();
    void saveImage();

    QLabel *m_imageLabel = nullptr;
    WaitingSpinnerWidget *m_spinner = nullptr;
    QString m_fileName;
    QPixmap m_scaledPixmap;
    QPixmap m_pixmap;
    QString m_url;
    // The picture of m_url arrived from a download of this viewer.
    bool m_downloaded = false;
};
