#pragma once

#include "comments/commentimagelabel.h"

class DisplayImage;
class DisplayVideo;
class FontelloButton;
class InlineVideoPlayback;

// The preview of one picture or video attached in an editor. A click on a picture opens
// it full screen; a click on a video plays it in place. While the pointer is over it, a
// close and a caption button show in its top corners.
class CommentEditorGraphics : public CommentImageLabel
{
    Q_OBJECT
public:
    static constexpr int hideControlsMs = 1000;

    explicit CommentEditorGraphics(QWidget *parent = nullptr);

    void setSource(const QString &source);
    QString source() const;
    void setVideoMode();
    bool isVideo() const { return m_isVideo; }
    void setFilePath(const QString &path) { m_filePath = path; }
    QString filePath() const { return m_filePath; }
    void setPlayIconSize(const QSize &size);

    InlineVideoPlayback *playback() const { return m_playback; }
    FontelloButton *closeButton() const { return m_closeButton; }
    FontelloButton *captionButton() const { return m_captionButton; }

public slots:
    void startPlay();
    void repeatPlay() {}
    void stopPlay();
    void displayFullScreen();

signals:
    void closed();
    void caption();
    // A picture viewer was opened (for a click on a picture).
    void imageViewerOpened(DisplayImage *viewer);
    void videoViewerOpened(DisplayVideo *viewer);

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();
    FontelloButton *makeButton(int symbol);

    InlineVideoPlayback *m_playback;
    QString m_filePath;
    FontelloButton *m_closeButton = nullptr;
    FontelloButton *m_captionButton = nullptr;
    bool m_isVideo = false;
    bool m_captionAtFirstResize = true;
};
