#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

class DisplayVideo;
#include "gallery/mediaplayer.h"
class QBoxLayout;
class QLabel;
class VideoPlayerControls;
class VideoRenderer;
class WaitingSpinnerWidget;

// A video played in place over a preview picture: the play symbol and the dark overlay
// that carries the spinner while a start is awaited, then the frames in a renderer with
// floating controls that hide once the hide timer finds the cursor outside them. The
// player, renderer and controls are built at the first start. Only service media
// (https, http to a loopback host) reach the player; anything else is logged and the
// preview stays as it was.
class InlineVideoPlayback : public QObject
{
    Q_OBJECT
public:
    // host: the preview widget; layout: its layout, which gets the play symbol and the
    // overlay now and the renderer later; hideMs: the controls' hide timer interval.
    InlineVideoPlayback(QWidget *host, QBoxLayout *layout, int hideMs, const char *logName);
    ~InlineVideoPlayback() override;

    void setSource(const QString &source) { m_source = source; }
    QString source() const { return m_source; }
    void setPlayIconSize(const QSize &size);

    bool isPlayerPending() const { return m_playerPending; }
    MediaPlayer *player() const { return m_player.data(); }
    VideoRenderer *renderer() const { return m_renderer; }
    VideoPlayerControls *controls() const { return m_controls; }
    WaitingSpinnerWidget *spinner() const { return m_spinner; }
    QLabel *playIcon() const { return m_playIcon; }
    QLabel *overlay() const { return m_overlay; }
    QTimer *hideTimer() { return &m_hideTimer; }
    bool isLooping() const { return m_looping; }

    // Plays, pauses or resumes. False when the source was refused.
    bool startPlay();
    void stopPlay();
    void showPlayerControls();
    void hidePlayerControls();
    void placeControls();
    // Shows the player full screen; the viewer borrows the player until it closes.
    // Null without a player.
    DisplayVideo *displayFullScreen(int authorId, const QDateTime &date, const QString &filePath);
    // Ends a borrowing viewer: the player stops and gets the preview's renderer back, and
    // the viewer, when it still exists, lets the player go and is deleted later.
    void takeBackPlayer(DisplayVideo *viewer);

signals:
    void playerCreated();
    void fullScreenRequested();

private:
    void createPlayer();
    void showSpinner();
    void hideSpinner();
    void onStartedPlay();
    void onStoppedPlay();
    void onError(const QString &message);
    void disableLoop();

    QWidget *m_host;
    QBoxLayout *m_layout;
    const char *m_logName;
    bool m_playerPending = true;
    VideoPlayerControls *m_controls = nullptr;
    QPointer<MediaPlayer> m_player;
    VideoRenderer *m_renderer = nullptr;
    QLabel *m_playIcon = nullptr;
    QLabel *m_overlay = nullptr;
    QString m_source;
    QTimer m_hideTimer;
    WaitingSpinnerWidget *m_spinner = nullptr;
    bool m_looping = false;
};
