#include "api/downloader.h"

#include "api/apiconstants.h"
#include "api/baseapi.h"

#include <QDebug>
#include <QTimerEvent>

Downloader::Downloader(QObject *parent) : QObject(parent) {}

void Downloader::download(const QUrl &url, QByteArray *target)
{
    m_target = target;
    // Addresses come from the service; only the network is fetched, never a local file.
    if (!ApiConstants::isSecureOrLoopback(url)) {
        m_errorCode = QNetworkReply::ProtocolUnknownError;
        const QString text = QStringLiteral("refused address %1").arg(BaseAPI::loggableUrl(url));
        qWarning() << "Downloader: download failed:" << text;
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                emit error(QNetworkReply::ProtocolUnknownError, text);
                if (m_target)
                    m_target->clear();
                emit finished();
            },
            Qt::QueuedConnection);
        return;
    }
    m_reply = m_manager.get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::errorOccurred, this, &Downloader::onError);
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this] { m_silence.start(m_silenceMs, Qt::PreciseTimer, this); });
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Downloader::onProgress);
    connect(m_reply, &QNetworkReply::finished, this, &Downloader::onFinished);
    m_silence.start(m_silenceMs, Qt::PreciseTimer, this);
}

void Downloader::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_silence.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_silence.stop();
    if (m_reply && m_reply->isRunning())
        m_reply->abort(); // fails with OperationCanceledError, then finishes
}

void Downloader::onProgress(qint64 received, qint64 total)
{
    if (m_maxBytes >= 0 && !m_tooLarge && (received > m_maxBytes || total > m_maxBytes)) {
        m_tooLarge = true;
        m_errorCode = QNetworkReply::UnknownContentError;
        const QString text = QStringLiteral("%1 is larger than %2 bytes")
                                 .arg(BaseAPI::loggableUrl(m_reply->url()))
                                 .arg(m_maxBytes);
        qWarning() << "Downloader: download refused:" << text;
        emit error(QNetworkReply::UnknownContentError, text);
        m_reply->abort(); // finishes the reply
        return;
    }
    if (!m_tooLarge)
        emit updateProgress(received, total);
}

// The reply's text names the URL, whose query may carry the access token.
void Downloader::onError(QNetworkReply::NetworkError code)
{
    if (m_tooLarge)
        return; // told when it was cut off
    m_errorCode = code;
    const QUrl url = m_reply->url();
    QString text = m_reply->errorString();
    const QString safe = BaseAPI::loggableUrl(url);
    for (const QString &form :
         {url.toString(), url.toString(QUrl::FullyEncoded), url.toString(QUrl::FullyDecoded)})
        text.replace(form, safe);
    qWarning() << "Downloader: download failed:" << text;
    emit error(code, text);
}

void Downloader::onFinished()
{
    m_silence.stop();
    if (m_target)
        *m_target = m_tooLarge ? QByteArray() : m_reply->readAll();
    emit finished();
    m_reply->deleteLater();
}
