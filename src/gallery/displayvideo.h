#pragma once

#include "gallery/fullscreendisplaybase.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>

class MediaPlayer;
class QLabel;
class VideoPlayerControls;
class VideoRenderer;
class WaitingSpinnerWidget;

// A video played full screen over a player it does not own, with floating controls that
// hide 3000 ms after the last mouse move. A comment video offers a download; a local
// recording offers sharing by link and saving a trimmed copy.
class DisplayVideo : public FullScreenDisplayBase
{
    Q_OBJECT
public:
    static constexpr int hideControlsMs = 3000;
    // A downloaded copy larger than this is refused.
    static constexpr qint64 maxDownloadBytes = 314572800;

    DisplayVideo(MediaPlayer *player, int userId, const QDateTime &date, QWidget *parent,
                 int showDownload, bool fullScreen);
    ~DisplayVideo() override;

    void setFilePath(const QString &name) { m_filePath = name; }
    // Leaves the player alone from now on and deletes the viewer later.
    void detachAndDeleteLater();
    // Plays another local file in the open viewer; a missing path changes nothing.
    void reloadFile(const QString &path);

    // The name offered for a trimmed copy of file: "<stem>_<n><suffixes>" in its folder
    // with the first n from 1 to 59 not taken (60 when all are), where the stem is the
    // base name without an ending "_" and one or two digits.
    static QString suggestedTrimName(const QString &file);
    // Shows the link of a shared video; a test or the gallery may replace it.
    using LinkPresenter = std::function<void(const QString &link)>;
    static void setLinkPresenter(LinkPresenter presenter);

    VideoPlayerControls *controls() const { return m_controls; }
    QTimer *hideTimer() { return &m_hideTimer; }
    QLabel *fileNameLabel() const { return m_fileNameLabel; }
    WaitingSpinnerWidget *busyIndicator() const { return m_spinner; }
    VideoRenderer *renderer() const { return m_renderer; }
    MediaPlayer *player() const { return m_player; }

signals:
    void aboutToClose();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void onStartedPlay();
    void onStoppedPlay();
    void showPlayerControls();
    void hidePlayerControls();
    void toggleFullScreen();

private:
    void placeControls();
    void startBusy();
    void saveVideo();
    void saveTrimmedVideo();
    void shareVideo();
    void showFileName(const QString &path);

    QPointer<MediaPlayer> m_player;
    VideoPlayerControls *m_controls = nullptr;
    QTimer m_hideTimer;
    QString m_filePath;
    QLabel *m_fileNameLabel = nullptr;
    VideoRenderer *m_renderer = nullptr;
    WaitingSpinnerWidget *m_spinner = nullptr;
    // Where the share and trim overlays are centred.
    QRect m_area;
};
