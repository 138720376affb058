#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class QThreadPool;

// The picture of a video at a position, decoded with the FFmpeg libraries on a worker
// thread. Each extract() answers once, on the thread of the object, with frameExtracted or
// error; starting another one, changing the source or deleting the object drops the
// answer of the run before.
class VideoFrameExtractor : public QObject
{
    Q_OBJECT
public:
    // Files larger than this are not opened for a thumbnail.
    static constexpr qint64 maxFileBytes = qint64(8) << 30;

    explicit VideoFrameExtractor(QObject *parent = nullptr);

    void setSource(const QString &path);
    QString source() const { return m_source; }
    // Milliseconds from the start; the first frame at or after it is taken.
    void setPosition(qint64 ms) { m_positionMs = ms; }
    // How far past the position a frame may lie; beyond it the last frame decoded is taken.
    void setPrecision(int ms) { m_precisionMs = ms; }
    // The frame is scaled down, aspect kept, to fit this box; an invalid size keeps it whole.
    void setMaxSize(const QSize &size) { m_maxSize = size; }
    void extract();

    // The work of one run, on the calling thread. A null image with the reason on failure.
    static QImage frameAt(const QString &path, qint64 positionMs, int precisionMs,
                          const QSize &maxSize, QString *error);
    // Waits for every run started so far (tests, and the end of the program).
    static void waitForAll();

signals:
    void frameExtracted(const QImage &frame);
    void error(const QString &message);

private:
    static QThreadPool *pool();

    QString m_source;
    qint64 m_positionMs = 0;
    int m_precisionMs = 10000;
    QSize m_maxSize;
    quint64 m_run = 0;
};
