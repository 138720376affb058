#include "widgets/syncbutton.h"

#include "api/baseapi.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "kits/qtawesome.h"
#include "widgets/pixmaputils.h"

namespace {
constexpr int refreshGlyph = 0xf021;
}

SyncButton::SyncButton(QWidget *parent) : ClickableLabel(parent)
{
    setBackgroundColor(QColor(Qt::transparent));
    const int side = circleSide();
    setMinimumSize(side, side);
    m_tickTimer.setInterval(tickIntervalMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &SyncButton::tick);
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setTimerType(Qt::PreciseTimer);
    m_stopTimer.setInterval(stopDelayMs);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        if (m_running.isEmpty())
            stopAnimation();
    });
    watchDownloads(Globals::instance()->imageDownloader());
    resetIcon();
}

int SyncButton::circleSide() const
{
    return qRound(roundIconSize / 2.0);
}

void SyncButton::watchApi(SyncButton *button, BaseAPI *request)
{
    if (!button || !request)
        return;
    connect(request, &BaseAPI::started, button, &SyncButton::enterAnimation);
    connect(request, &BaseAPI::finished, button, &SyncButton::exitAnimation);
    connect(request, &BaseAPI::error, button, &SyncButton::exitAnimation);
    connect(request, &BaseAPI::authenticationError, button, &SyncButton::exitAnimation);
    // The request may go while its job runs; the pointer is only compared from here on.
    connect(request, &QObject::destroyed, button,
            [button](QObject *gone) { button->exitFor(gone); });
}

void SyncButton::watchDownloads(QObject *downloader)
{
    if (!downloader)
        return;
    connect(downloader, SIGNAL(downloadingStarted()), this, SLOT(enterAnimation()));
    connect(downloader, SIGNAL(downloadingFinished()), this, SLOT(exitAnimation()));
}

void SyncButton::enterAnimation()
{
    enterFor(sender());
}

void SyncButton::exitAnimation()
{
    exitFor(sender());
}

void SyncButton::enterFor(QObject *job)
{
    if (m_running.isEmpty() && !isAnimating()) {
        setEnabled(false);
        m_tickTimer.start();
        emit started();
    }
    m_stopTimer.stop();
    m_running.insert(job);
}

// An exit from a job that never entered (or already left) changes nothing.
void SyncButton::exitFor(QObject *job)
{
    if (!m_running.remove(job))
        return;
    if (m_running.isEmpty())
        m_stopTimer.start();
}

void SyncButton::stopAnimation()
{
    m_stopTimer.stop();
    m_running.clear();
    if (!isAnimating())
        return;
    m_tickTimer.stop();
    resetIcon();
    setEnabled(m_wantedEnabled);
    emit finished();
}

void SyncButton::setButtonEnabled(bool enabled)
{
    m_wantedEnabled = enabled;
    if (!isAnimating())
        setEnabled(enabled);
}

void SyncButton::tick()
{
    m_angle += angleStep;
    if (m_angle > 359)
        m_angle = 0;
    const double ratio = devicePixelRatioF();
    const int arcSide = qRound(uiMetric(33) / 2.5);
    const QPixmap frame = PixmapUtils::spinnerArc(QSize(arcSide, arcSide), m_angle, 0, ratio);
    const int side = circleSide();
    setCircleBackgroundPixmap(frame, QSize(side, side));
}

void SyncButton::resetIcon()
{
    const double ratio = devicePixelRatioF();
    const int iconSide = qRound(qRound(uiMetric(33) * ratio) / 2.0);
    m_idlePixmap = Globals::instance()
                       ->awesome()
                       ->icon(refreshGlyph)
                       .pixmap(QSize(iconSide, iconSide), QIcon::Normal, QIcon::Off);
    const int side = circleSide();
    setCircleBackgroundPixmap(m_idlePixmap, QSize(side, side));
}
