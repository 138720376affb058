#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

// A plain GET of one URL into the caller's byte array, with progress. It fails
// with OperationCanceledError after a stretch of silence (8000 ms unless set).
// `finished` follows every download, also a failed one; errorCode() tells. A
// download that announces or passes the byte limit (when set) is cut off and fails
// with UnknownContentError, its bytes dropped.
class Downloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultSilenceMs = 8000;

    explicit Downloader(QObject *parent = nullptr);

    // One download per object; `target` is not owned and must outlive it.
    void download(const QUrl &url, QByteArray *target);
    int errorCode() const { return m_errorCode; }
    void setSilenceTimeout(int ms) { m_silenceMs = ms; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

signals:
    void error(QNetworkReply::NetworkError code, const QString &errorString);
    void updateProgress(qint64 readBytes, qint64 totalBytes);
    void finished();

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void onError(QNetworkReply::NetworkError code);
    void onFinished();
    void onProgress(qint64 received, qint64 total);

private:
    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    QByteArray *m_target = nullptr;
    int m_errorCode = 0;
    int m_silenceMs = defaultSilenceMs;
    qint64 m_maxBytes = -1;
    bool m_tooLarge = false;
    QBasicTimer m_silence;
};
