#pragma once

#include "comments/commentimagelabel.h"

#include <QDateTime>
#include <QRect>

class DisplayVideo;
class InlineVideoPlayback;

// The preview of a comment's video: its picture with rounded corners and a play symbol;
// while the pointer rests on it before the first click, a duration badge at the top
// left. A click plays the video in place; the controls offer a full-screen view.
class CommentVideoLabel : public CommentImageLabel
{
    Q_OBJECT
public:
    static constexpr int hideControlsMs = 3000;

    CommentVideoLabel(const QString &url, qint64 authorId, const QDateTime &date,
                      QWidget *parent = nullptr);
    explicit CommentVideoLabel(QWidget *parent = nullptr);
    ~CommentVideoLabel() override;

    void setVideo(const QString &url, qint64 authorId, const QDateTime &date);
    void setDurationText(const QString &text);
    void setFilePath(const QString &path) { m_filePath = path; }
    // Corner flags of the rounded mask: 1 top left, 2 top right, 4 bottom left,
    // 8 bottom right; 0 sets no mask.
    void setCorners(int corners);
    void setPlayIconSize(const QSize &size);

    QString url() const;
    qint64 authorId() const { return m_authorId; }
    QDateTime date() const { return m_date; }
    QString filePath() const { return m_filePath; }
    int corners() const { return m_corners; }
    bool isHovered() const { return m_hovered; }
    QLabel *durationLabel() { return &m_durationLabel; }
    InlineVideoPlayback *playback() const { return m_playback; }
    // How often the mask was built.
    int maskBuilds() const { return m_maskBuilds; }

public slots:
    void startPlay();
    void repeatPlay() {}
    void stopPlay();
    void displayFullScreen();

signals:
    // The owner emits it before deleting the label: a full-screen viewer gives the player
    // back and closes.
    void resetOnUpdate();
    void videoViewerOpened(DisplayVideo *viewer);

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    void updateMask(double ratio);

    InlineVideoPlayback *m_playback = nullptr;
    QLabel m_durationLabel;
    bool m_hovered = false;
    qint64 m_authorId = -1;
    QDateTime m_date;
    QString m_filePath;
    QRect m_maskRect;
    int m_corners = 0;
    int m_maskBuilds = 0;
};
