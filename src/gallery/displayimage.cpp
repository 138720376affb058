#include "gallery/displayimage.h"

#include "api/imagedownloader.h"
#include "api/logredaction.h"
#include "app/globals.h"
#include "app/picturelimits.h"
#include "gallery/imagebytestore.h"
#include "kits/waitingspinnerwidget.h"
#include "widgets/pixmaputils.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Decodes stored bytes, refusing pictures too large to hold.
QPixmap decodeBounded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!PictureLimits::fits(reader.size()))
        return QPixmap();
    return QPixmap::fromImageReader(&reader);
}

QString loggable(const QString &url)
{
    return LogRedaction::loggableUrl(QUrl(url));
}
} // namespace

DisplayImage::DisplayImage(const QString &url, int userId, const QDateTime &date, QWidget *parent)
    : FullScreenDisplayBase(userId, date, parent, 1, true), m_url(url)
{
    build();
    load();
}

DisplayImage::DisplayImage(const QPixmap &pixmap, const QString &url, QWidget *parent)
    : FullScreenDisplayBase(-1, QDateTime(), parent, 0, true), m_url(url)
{
    build();
    fitPixmap(pixmap);
    connect(this, &FullScreenDisplayBase::clicked, this, &QWidget::close);
}

void DisplayImage::build()
{
    m_imageLabel = new QLabel(this);
    m_imageLabel->setStyleSheet(QStringLiteral("color: white;"));
    // The error text comes from outside: never rich text.
    m_imageLabel->setTextFormat(Qt::PlainText);
    m_spinner = new WaitingSpinnerWidget(this, true, true);
    m_spinner->setColor(Qt::white);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_imageLabel);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
}

void DisplayImage::load()
{
    ImageDownloader *downloader = Globals::instance()->imageDownloader();
    connect(downloader, &ImageDownloader::urlFinished, this,
            [this](const QString &url, const QByteArray &buffer) {
                if (url != m_url)
                    return;
                // The cache also reports failed downloads, with the error's body.
                if (!buffer.isEmpty() && m_downloaded)
                    ImageByteStore::instance().insert(url, buffer);
                // A download that gave neither a picture nor an error: bytes that do not
                // decode, or a picture too large to hold.
                if (m_spinner->isSpinning() && !m_downloaded) {
                    m_imageLabel->setText(tr("Error: %1").arg(tr("the picture cannot be shown")));
                    m_imageLabel->adjustSize();
                    m_spinner->stop();
                }
            });
    m_spinner->start();

    QPixmap picture;
    QByteArray stored;
    if (ImageByteStore::instance().find(m_url, &stored)) {
        qDebug().noquote() << "DisplayImage::DisplayImage url" << loggable(m_url)
                           << "is cached, loading from cached data...";
        picture = decodeBounded(stored);
        if (picture.isNull()) {
            ImageByteStore::instance().remove(m_url);
            qDebug() << "DisplayImage::DisplayImage pixmap loaded from cache is null, "
                        "downloading again...";
        }
    }
    if (picture.isNull()) {
        QPointer<DisplayImage> self(this);
        const QString logged = loggable(m_url);
        picture = downloader->getPixmap(
            m_url, nullptr,
            [self](const QPixmap &pixmap) {
                if (!self) {
                    qDebug() << "DisplayImage::DisplayImage downloading url succeed but parent "
                                "DisplayImage already destroyed";
                    return;
                }
                self->m_downloaded = true;
                self->fitPixmap(pixmap);
                self->m_spinner->stop();
            },
            {},
            [self](QNetworkReply::NetworkError, const QString &text) {
                const QString safe = LogRedaction::redacted(text);
                if (!self) {
                    qDebug().noquote()
                        << QStringLiteral("DisplayImage::DisplayImage downloading url failed "
                                          "with network error '%1' but parent DisplayImage "
                                          "already destroyed")
                               .arg(safe);
                    return;
                }
                self->m_imageLabel->setText(tr("Error: %1").arg(safe));
                self->m_imageLabel->adjustSize();
                self->m_spinner->stop();
            });
    }
    if (!picture.isNull()) {
        fitPixmap(picture);
        m_spinner->stop();
    }
    connect(this, &FullScreenDisplayBase::clicked, this, &QWidget::close);
    connect(this, &FullScreenDisplayBase::downloadSig, this, &DisplayImage::saveImage);
}

void DisplayImage::setPixmap(const QPixmap &pixmap, const QString &url)
{
    fitPixmap(pixmap);
    m_url = url;
}

void DisplayImage::fitPixmap(const QPixmap &pixmap)
{
    const double ratio = devicePixelRatioF();
    const QSize shown = PixmapUtils::fitSize(pixmap.size(), QSize(-1, -1), size()).picture;
    m_pixmap = pixmap;
    if (pixmap.isNull() || shown.isEmpty()) {
        m_scaledPixmap = QPixmap();
        m_imageLabel->clear();
        return;
    }
    m_scaledPixmap =
        pixmap.scaled(QSize(qRound(shown.width() * ratio), qRound(shown.height() * ratio)),
                      Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_scaledPixmap.setDevicePixelRatio(ratio);
    m_imageLabel->setPixmap(m_scaledPixmap);
}

bool DisplayImage::writePicture(const QString &path, const QString &url, const QPixmap &pixmap,
                                QString *reason)
{
    QByteArray bytes;
    if (!ImageByteStore::instance().find(url, &bytes)) {
        if (pixmap.isNull()) {
            *reason = tr("No picture to save");
            return false;
        }
        QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
        if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
            format = "png";
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!pixmap.save(&buffer, format.constData()) || bytes.isEmpty()) {
            *reason = tr("The picture could not be encoded");
            return false;
        }
    }
    // Written whole or not at all: an existing file is replaced only by a complete one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

void DisplayImage::saveImage()
{
    // Hidden at once, deleted after the dialog.
    hide();
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save Image"),
                                     Globals::instance()->lastFolder().toLocalFile() +
                                         QLatin1Char('/') + suggestedFileName(m_fileName),
                                     tr("Image Files (*.png *.jpg *.bmp);;All Files (*)"));
    if (!path.isEmpty()) {
        QString reason;
        if (writePicture(path, m_url, m_pixmap, &reason)) {
            Globals::instance()->setLastFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        } else {
            qWarning().noquote() << "DisplayImage: saving failed:" << reason;
            QMessageBox box(QMessageBox::Information, tr("Unable to save image"),
                            tr("Error saving image"), QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(reason);
            box.exec();
        }
    }
    close();
}
