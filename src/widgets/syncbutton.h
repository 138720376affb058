#pragma once

#include "widgets/clickablelabel.h"

#include <QPixmap>
#include <QSet>
#include <QTimer>

class BaseAPI;

// A round refresh button that spins, disabled, while watched jobs (requests, picture
// downloads) run. Each sender counts once; the spin ends a short while after the last
// one is done, so back-to-back jobs make one spin.
class SyncButton : public ClickableLabel
{
    Q_OBJECT
public:
    static constexpr int tickIntervalMs = 50;
    static constexpr int stopDelayMs = 100;
    static constexpr int angleStep = 18;

    explicit SyncButton(QWidget *parent = nullptr);

    // The request's runs become jobs of the button: started enters, and finished, error,
    // authenticationError and its destruction end the job.
    static void watchApi(SyncButton *button, BaseAPI *request);
    // A source with the signals downloadingStarted() and downloadingFinished() (the
    // picture cache's downloader).
    void watchDownloads(QObject *downloader);

    void setButtonEnabled(bool enabled);
    bool isAnimating() const { return m_tickTimer.isActive(); }
    int angle() const { return m_angle; }
    int runningCount() const { return m_running.size(); }
    void resetIcon();

signals:
    void started();
    void finished();

public slots:
    void stopAnimation();
    void enterAnimation();
    void exitAnimation();

private:
    void enterFor(QObject *job);
    void exitFor(QObject *job);
    void tick();
    int circleSide() const;

    QPixmap m_idlePixmap;
    QTimer m_tickTimer;
    int m_angle = 0;
    QSet<QObject *> m_running;
    bool m_wantedEnabled = true;
    QTimer m_stopTimer;
};
