// The overlay's recording: starting and stopping the region recorder, the look while
// recording (mask, indicator, record button fade, typed-keys caption) and what follows
// a finished file.

#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/captureerror.h"
#include "capture_frame/capturefilename.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/filemetadata.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/videorecindicatorlabel.h"
#include "recording/nativescreenrecorder.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "widgets/animatedlabel.h"
#include "widgets/infodialog.h"

#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>

namespace {

// The record button's background fades to this after the fade delay.
constexpr double recordButtonFadeStart = 0.3;
constexpr double recordButtonFadeEnd = 0.7;
constexpr int recordButtonFadeDelayMs = 5000;
// The typed-keys caption stays this long after the last key.
constexpr int typedKeysShownMs = 2000;

// The message of a recording that failed while it ran outlives the overlay, which is
// deleted once the recording has stopped.
QPointer<InfoDialog> &recordFailureBox()
{
    static QPointer<InfoDialog> box;
    return box;
}

// The message of a recording that did not start outlives the overlay too: a screenshot
// taken with the same overlay deletes it when it closes.
QPointer<InfoDialog> &recordStartFailureBox()
{
    static QPointer<InfoDialog> box;
    return box;
}

} // namespace

void CaptureFrame::setUpRecording()
{
    m_recorder = new NativeScreenRecorder(this);
    connect(m_recorder, &NativeScreenRecorder::aboutToStartCapture, this,
            &CaptureFrame::lockForRecording);
    connect(m_recorder, &NativeScreenRecorder::recordingInterrupted, this,
            &CaptureFrame::onRecordingInterrupted, Qt::QueuedConnection);
    connect(m_recorder, &NativeScreenRecorder::recordingFailed, this,
            &CaptureFrame::onRecordingFailed, Qt::QueuedConnection);
    connect(m_recorder, &NativeScreenRecorder::recordingFinished, this,
            &CaptureFrame::onRecordingFinished, Qt::QueuedConnection);
    connect(m_recordMenu, &RecordsButtonMenu::modeSelected, this, &CaptureFrame::onRecordMenuMode);

    // The controls put the indicator in the record button; without them it sits in the menu.
    if (!m_recIndicator) {
        m_recIndicator = new VideoRecIndicatorLabel(uiMetric(15), m_recordMenu);
        m_recIndicator->hide();
    }
    m_keyboardDisplayLabel = new QLabel(this);
    m_keyboardDisplayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_keyboardDisplayLabel->hide();
    m_keyLabelTimer = new QTimer(this);
    m_keyLabelTimer->setSingleShot(true);
    m_keyLabelTimer->setInterval(typedKeysShownMs);
    connect(m_keyLabelTimer, &QTimer::timeout, this, [this] {
        m_keyboardDisplayLabel->clear();
        m_keyboardDisplayLabel->hide();
        if (m_frameMode == Recording)
            updateRecordingMask();
    });
    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setSingleShot(true);
    m_fadeTimer->setInterval(recordButtonFadeDelayMs);
    connect(m_fadeTimer, &QTimer::timeout, this,
            [this] { applyRecordButtonFade(recordButtonFadeEnd); });
}

void CaptureFrame::onRecordMenuMode(int mode)
{
    switch (mode) {
    case 2:
        onCancel();
        emit Globals::instance()->settings()->screenshotsManagerHotKey()->activated();
        break;
    case 3:
        onRecord();
        break;
    case 4:
        m_recordConfirmed = true;
        onRecord();
        break;
    default:
        break;
    }
}

void CaptureFrame::onRecord()
{
    qDebug("CaptureFrame::onRecord()");
    Globals *globals = Globals::instance();
    if (m_frameMode == Recording) {
        globals->setRecording(false);
        m_recorder->stop();
        m_fadeTimer->stop();
        endRecordingLook();
        closeFrame();
        return;
    }
    const QString dir = globals->settings()->recordingDir();
    updateCursor();
    m_hintLabel->stop();
    if (!m_recordConfirmed) {
        if (m_frameMode != RecordAreaChosen)
            setMode(RecordAreaChosen);
        return;
    }
    emit m_recordMenu->changeButtons(false);
    const QString path = captureFilePath(dir, QStringLiteral("mp4"), localNow());
    const double r = ratio();
    QString error;
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        error = tr("Output directory doesn't exist and it cannot be created.");
    } else {
        m_selection = makeDivisibleByTwoAfterDpr(m_selection, r);
        qDebug() << "CaptureFrame recording" << m_selection.size() << ", dpr" << r << ", video to"
                 << path;
        int code = 0;
        if (m_recorder->start(m_selection, path, &code, r)) {
            emit recordingStarted();
            return;
        }
        error = NativeScreenRecorder::errorText(code);
    }
    endRecordingLook();
    closeFrame();
    showCaptureError(recordStartFailureBox(), nullptr,
                     tr("Error recording video to %1.\n\n%2").arg(path, error));
}

void CaptureFrame::lockForRecording()
{
    setMode(Recording);
    refreshControls();
    placeMenus();
    setShortcutsEnabled(false);
    releaseKeyboard();
    setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::WindowStaysOnTopHint);
    if (Globals::instance()->isWayland()) {
        setWindowFlag(Qt::WindowTitleHint, false);
        setWindowFlag(Qt::WindowSystemMenuHint, false);
        setAttribute(Qt::WA_AlwaysStackOnTop);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    updateRecordingMask();
    // A region that fills the window leaves nothing of it to paint while recording, and
    // the capture waits for that paint: it is told once the recorder's start returned.
    if (!mask().intersects(rect())) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_frameMode == Recording && !mask().intersects(rect()))
                    emit framePainted(m_selection);
            },
            Qt::QueuedConnection);
    }
    m_recIndicator->start();
    if (m_clickDragNotificationCount < 3) {
        ++m_clickDragNotificationCount;
        writeCounter("clickDragNotificationCount", m_clickDragNotificationCount);
    }
    applyRecordButtonFade(recordButtonFadeStart);
    m_fadeTimer->start();
    show();
    update();
}

// Only the frame around the selection, the controls and the caption belong to the
// window while recording: the region itself shows the desktop underneath.
void CaptureFrame::updateRecordingMask()
{
    const int pen = 3;
    QRegion region(frameRect().adjusted(-pen, -pen, pen, pen));
    region -= QRegion(m_selection);
    for (QWidget *part :
         {static_cast<QWidget *>(m_recordMenu), static_cast<QWidget *>(m_keyboardDisplayLabel)}) {
        if (part->isVisible())
            region += part->geometry();
    }
    setMask(region);
}

void CaptureFrame::applyRecordButtonFade(double fade)
{
    m_recordButtonFade = fade;
    if (m_recordButton)
        restyleRecordButton(false);
}

void CaptureFrame::endRecordingLook()
{
    m_recIndicator->stop();
    m_keyLabelTimer->stop();
    m_keyboardDisplayLabel->clear();
    m_keyboardDisplayLabel->hide();
}

void CaptureFrame::onRecordingInterrupted()
{
    qDebug("ScreenshotEncoder::recordingInterrupted");
    if (m_frameMode == Recording)
        onRecord();
}

void CaptureFrame::onRecordingFailed(const QString &reason)
{
    m_recordFailure = reason.isEmpty() ? tr("The file could not be written.") : reason;
}

void CaptureFrame::onRecordingFinished()
{
    Globals *globals = Globals::instance();
    const QString file = m_recorder->outputFileName();
    if (!m_recordFailure.isEmpty()) {
        // The encoder removed its unfinished file, which never had this name: no gallery
        // shows it, and a file of that name is not ours to remove.
        const QString reason = m_recordFailure;
        m_recordFailure.clear();
        showCaptureError(recordFailureBox(), nullptr,
                         tr("Error recording video to %1.\n\n%2").arg(file, reason));
        emit recordingStopped();
        return;
    }
    if (!updateFileMetadata(file, localNow()))
        qWarning() << "CaptureFrame: no metadata written to" << file;
    const int gallery = globals->settings()->galleryVisibleAfterScreenshot();
    if (gallery == 1 || gallery == 3)
        emit globals->settings()->screenshotsManagerHotKey()->activated();
    else
        emit globals->screenGalleryUpdate(false);
    emit recordingStopped();
}

void CaptureFrame::showTypedKeys(const QString &keys)
{
    const int a = uiMetric(5);
    const int b = uiMetric(2);
    const double r = ratio();
    m_keyboardDisplayLabel->setText(keys);
    m_keyboardDisplayLabel->adjustSize();
    const QSize text = m_keyboardDisplayLabel->size();
    const QSize logical(2 * (text.width() + a), 2 * (text.height() + b));
    QPixmap pixmap(qRound(logical.width() * r), qRound(logical.height() * r));
    pixmap.setDevicePixelRatio(r);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(QPoint(), logical), QColor(0, 0, 0, 128));
        QFont font = painter.font();
        font.setPixelSize(qMax(1, font.pixelSize() > 0 ? font.pixelSize() * 2
                                                       : qRound(font.pointSizeF() * 2 * 96 / 72)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(a, b), QPoint(logical.width(), logical.height())),
                         Qt::AlignLeft | Qt::AlignTop, keys);
    }
    m_keyboardDisplayLabel->setPixmap(pixmap);
    m_keyboardDisplayLabel->adjustSize();
    const int w = m_keyboardDisplayLabel->width();
    const int left = m_selection.left();
    const int x = ((left + (m_selection.right() - left)) + left) / 2 - (w - 1) / 2;
    m_keyboardDisplayLabel->move(x, m_selection.bottom() - m_keyboardDisplayLabel->height() + 1);
    m_keyboardDisplayLabel->show();
    m_keyboardDisplayLabel->raise();
    m_keyLabelTimer->start();
    updateRecordingMask();
}
