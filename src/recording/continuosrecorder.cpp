#include "recording/continuosrecorder.h"

#include "app/screengeometry.h"
#include "recording/nativescreenrecorder.h"

#include <QDebug>
#include <QFile>

ContinuosRecorder::ContinuosRecorder(QObject *parent) : QObject(parent)
{
    m_recorder = new NativeScreenRecorder(this);
    m_recorder->setBufferMode(true);
    connect(m_recorder, &NativeScreenRecorder::recordingStarted, this,
            &ContinuosRecorder::recordStarted);
    connect(m_recorder, &NativeScreenRecorder::bufferRestart, this, &ContinuosRecorder::restart);
    connect(m_recorder, &NativeScreenRecorder::recordingInterrupted, this,
            [this] { onEnded(tr("the screen input or the encoder failed")); });
    connect(m_recorder, &NativeScreenRecorder::inputEOF, this, [this] {
        if (!m_stopRequested)
            onEnded(tr("the screen input ended"));
    });
    connect(m_recorder, &NativeScreenRecorder::recordingFinished, this, [this] {
        m_recording = false;
        if (!m_stopRequested)
            onEnded(tr("the recording ended without a stop"));
        emit finished();
    });
}

ContinuosRecorder::~ContinuosRecorder()
{
    m_stopRequested = true;
    delete m_recorder;
}

bool ContinuosRecorder::start(const QString &fileName, int *error, const QRect &area,
                              double devicePixelRatio)
{
    if (m_recording || m_stopRequested) {
        qWarning() << "ContinuosRecorder::start: a recorder records once";
        return false;
    }
    m_area = area;
    if (area.isNull()) {
        // The whole available desktop, relative to the virtual desktop's top-left.
        m_area = availableDesktopGeometry().translated(-virtualDesktopGeometry().topLeft());
    }
    if (!m_recorder->start(m_area, fileName, error, devicePixelRatio))
        return false;
    m_recording = true;
    return true;
}

bool ContinuosRecorder::saveBufferedVideo()
{
    return m_recording && m_recorder->saveBuffer();
}

int ContinuosRecorder::bufferedPackets() const
{
    return m_recorder->bufferedPackets();
}

qint64 ContinuosRecorder::bufferedBytes() const
{
    return m_recorder->bufferedBytes();
}

void ContinuosRecorder::stop()
{
    if (!m_recording || m_stopRequested)
        return;
    m_stopRequested = true;
    m_recorder->stop();
}

void ContinuosRecorder::onEnded(const QString &reason)
{
    if (m_stopRequested || m_reported)
        return;
    m_reported = true;
    qWarning() << "ContinuosRecorder: continuous recording interrupted:" << reason;
    emit interrupted(reason);
}

QString ContinuosRecorder::averrorToString(int code)
{
    return tr(NativeScreenRecorder::errorText(code).toUtf8().constData());
}

namespace {
bool isContainer(const QByteArray &type)
{
    static const QList<QByteArray> containers = {"moov", "moof", "mfra", "skip", "meta", "trak",
                                                 "mvex", "traf", "udta", "dinf", "ipro", "edts",
                                                 "mdia", "sinf", "minf", "stbl"};
    return containers.contains(type);
}
} // namespace

bool dumpMp4Atoms(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    while (file.bytesAvailable() >= 8) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        const quint32 size = (quint32(quint8(header[0])) << 24) |
                             (quint32(quint8(header[1])) << 16) |
                             (quint32(quint8(header[2])) << 8) | quint32(quint8(header[3]));
        if (size == 0)
            break;
        const QByteArray type = header.mid(4, 4);
        qInfo().noquote() << QStringLiteral("MP4: found %2 atom, %3B")
                                 .arg(QString::fromLatin1(type))
                                 .arg(size);
        if (!isContainer(type) && size > 8 && !file.seek(file.pos() + qint64(size) - 8))
            break;
    }
    file.close();
    return true;
}
