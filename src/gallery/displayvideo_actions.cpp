#include "gallery/displayvideo.h"

#include "api/downloader.h"
#include "api/enqueueapirequest.h"
#include "api/logredaction.h"
#include "api/sharevideoapi.h"
#include "app/globals.h"
#include "gallery/mediaplayer.h"
#include "gallery/mediasource.h"
#include "gallery/nativevideonames.h"
#include "gallery/waitupload.h"
#include "recording/transcoder.h"
#include "widgets/linkpreview.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <limits>
#include <memory>

// The viewer's actions: saving a copy, saving a trimmed copy and sharing. Each closes the
// viewer and goes on without it.

namespace {
DisplayVideo::LinkPresenter &linkPresenter()
{
    static DisplayVideo::LinkPresenter presenter;
    return presenter;
}

void presentLink(const QString &link)
{
    if (linkPresenter()) {
        linkPresenter()(link);
        return;
    }
    auto *preview = new LinkPreview;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->hide();
    preview->setLink(link);
    preview->showWindow();
}

// The context of single shots that must outlive the viewer.
QObject *lastingContext()
{
    QObject *main = Globals::instance()->mainWindow();
    return main ? main : qApp;
}
} // namespace

void DisplayVideo::setLinkPresenter(LinkPresenter presenter)
{
    linkPresenter() = std::move(presenter);
}

QString DisplayVideo::suggestedTrimName(const QString &file)
{
    static const QRegularExpression numbered(QStringLiteral("_[0-9]{1,2}$"));
    const QFileInfo info(file);
    const QString base = info.baseName();
    QString stem = base;
    stem.remove(numbered);
    const QString rest = info.fileName().mid(base.size());
    // A video reached through a link is offered its own folder, not the link's.
    const QDir folder =
        NativeVideoNames::isLink(file) ? QDir(NativeVideoNames::folderOf(file)) : info.dir();
    for (int i = 1; i <= 60; ++i) {
        const QString candidate =
            folder.filePath(stem + QLatin1Char('_') + QString::number(i) + rest);
        if (i == 60 || !QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

void DisplayVideo::saveVideo()
{
    hide();
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save Video"),
                                     Globals::instance()->lastFolder().toLocalFile() +
                                         QLatin1Char('/') + suggestedFileName(m_filePath),
                                     tr("Video Files (*.mp4 *.avi);;All Files (*)"));
    const QString source = m_player ? m_player->file() : QString();
    close();
    if (path.isEmpty() || source.isEmpty())
        return;

    auto *downloader = new Downloader;
    downloader->setMaxBytes(maxDownloadBytes);
    auto buffer = std::make_shared<QByteArray>();
    auto reason = std::make_shared<QString>();
    auto report = [path](const QString &why) {
        qWarning().noquote() << "DisplayVideo: video not saved:" << LogRedaction::redacted(why);
        QTimer::singleShot(0, lastingContext(), [why] {
            QMessageBox box(QMessageBox::Information, tr("Unable to save video"),
                            tr("Unable to save video"), QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(LogRedaction::redacted(why));
            box.exec();
        });
    };
    connect(
        downloader, &Downloader::error, downloader,
        [reason](QNetworkReply::NetworkError, const QString &text) { *reason = text; },
        Qt::DirectConnection);
    connect(
        downloader, &Downloader::finished, downloader,
        [downloader, buffer, reason, path, report] {
            downloader->deleteLater();
            if (downloader->errorCode() != 0 || !reason->isEmpty()) {
                report(reason->isEmpty() ? tr("The download failed.") : *reason);
                return;
            }
            if (buffer->isEmpty()) {
                report(tr("The download was empty."));
                return;
            }
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(*buffer) != buffer->size() ||
                !file.commit()) {
                const QString why = file.errorString();
                QTimer::singleShot(0, lastingContext(), [why] {
                    QMessageBox box(QMessageBox::Information, tr("Unable to open file"), why,
                                    QMessageBox::Ok);
                    box.setTextFormat(Qt::PlainText);
                    box.exec();
                });
                return;
            }
            buffer->clear();
            Globals::instance()->setLastFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        },
        Qt::DirectConnection);
    // The sources the player may have: https, http to a loopback host, local files.
    const QUrl url = MediaSource::playableUrl(source);
    if (url.isEmpty()) {
        downloader->deleteLater();
        report(tr("The video's address is not allowed."));
        return;
    }
    downloader->download(url, buffer.get());
}

void DisplayVideo::saveTrimmedVideo()
{
    if (!m_player) {
        close();
        return;
    }
    const QString file = m_player->file();
    const QString suggestion = suggestedTrimName(file);
    const qint64 start = m_player->startPosition();
    const qint64 stop = m_player->stopPosition();
    m_player->pause(true);
    m_player->setTimeRange(0, std::numeric_limits<qint64>::max());
    m_player->stop();
    hide();
    QString answer = QFileDialog::getSaveFileName(this, tr("Save trimmed video"), suggestion,
                                                  tr("Videos (*.mp4)"));
    if (!answer.isEmpty()) {
        if (QFileInfo(answer).baseName().isEmpty())
            answer = suggestion;
        const QPoint centre = m_area.center();
        QTimer::singleShot(1, [file, answer, start, stop, centre] {
            if (stop - start >= 1)
                new Transcoder(file, answer, start, stop, centre);
        });
    }
    close();
}

void DisplayVideo::shareVideo()
{
    const QString file = m_player ? m_player->file() : QString();
    if (file.isEmpty()) {
        close();
        return;
    }
    auto *overlay =
        new WaitUpload(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPointer<WaitUpload> overlayGuard(overlay);
    auto *request = new ShareVideoAPI;
    connect(request, &BaseAPI::finished, request, [request] {
        if (request->isShared())
            presentLink(request->link());
        request->deleteLater();
    });
    connect(request, &BaseAPI::error, request, [request](BaseAPI *) {
        request->deleteLater();
        QTimer::singleShot(100, lastingContext(), [] {
            QMessageBox::warning(nullptr, tr("Server error"), tr("Upload failed"),
                                 QMessageBox::Close);
        });
    });
    connect(request, &QObject::destroyed, overlay, [overlayGuard, request] {
        if (overlayGuard)
            overlayGuard->close();
        if (!QObject::disconnect(request, nullptr, nullptr, nullptr))
            qDebug() << "ShareVideoAPI obj isn't disconnected";
    });
    overlay->move(m_area.center() -
                  QPoint((overlay->width() - 1) / 2, (overlay->height() - 1) / 2));
    overlay->show();
    enqueueApiRequest(request, file, true);
    close();
}
