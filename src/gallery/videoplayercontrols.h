#pragma once

#include "gallery/playercontrolsbase.h"

class QLabel;

// The video bar. The compact layout (comment videos) has the times above the slider and
// a full-screen button; the viewer layout has "position / duration" beside the slider and
// a button that shares the video or, with a trim range marked, saves the trimmed part.
class VideoPlayerControls : public PlayerControlsBase
{
    Q_OBJECT
public:
    VideoPlayerControls(QWidget *parent, bool viewerLayout);
    ~VideoPlayerControls() override;

    void setPlayer(MediaPlayer *player) override;
    void setButtonGlyph(ClickableLabel *button, int glyph) override;
    void initUi() override;
    void updatePositionText() override;
    void updateDurationText() override;

    bool isCursorOutside() const;
    void enableShare();

    QLabel *positionLabel() const { return m_positionLabel; }
    QLabel *durationLabel() const { return m_durationLabel; }
    ClickableLabel *shareButton() const { return m_shareButton; }
    ClickableLabel *fullScreenButton() const { return m_fullScreenButton; }
    bool isTrimMode() const { return m_trimMode; }

    static constexpr int expandGlyph = 0xf065;

signals:
    void fullScreenRequested();
    void shareVideo();
    void trimVideo();

private:
    void initViewerLayout();
    void initCompactLayout();
    QString shareText() const;

    ClickableLabel *m_fullScreenButton = nullptr;
    QLabel *m_positionLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    ClickableLabel *m_shareButton = nullptr;
    bool m_trimMode = false;
    bool m_viewerLayout = false;
};
