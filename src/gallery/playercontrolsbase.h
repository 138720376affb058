#pragma once

#include <QString>
#include <QWidget>

class ClickableLabel;
class MediaPlayer;
class TrimSlider;

// The control bar of a media player: play/pause button, position slider (which can mark
// a trim range) and the times. Bound to a player both ways: the player's reports move the
// slider and the texts, the user's slider moves seek the player. Subclasses lay it out.
class PlayerControlsBase : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerControlsBase(QWidget *parent = nullptr);
    ~PlayerControlsBase() override;

    virtual void setPlayer(MediaPlayer *player);
    virtual void setButtonGlyph(ClickableLabel *button, int glyph) = 0;
    virtual void initUi();
    virtual void updatePositionText() = 0;
    virtual void updateDurationText() = 0;

    // Milliseconds as text: minutes and seconds, or hours too in the hours mode.
    QString timeText(qint64 ms) const;
    qint64 duration() const { return m_duration; }
    qint64 position() const { return m_position; }
    int timeMode() const { return m_timeMode; }
    TrimSlider *slider() const { return m_slider; }
    ClickableLabel *playButton() const { return m_playButton; }

    static constexpr int playGlyph = 0xf04b;
    static constexpr int pauseGlyph = 0xf04c;

public slots:
    void setDuration(qint64 duration);
    void setPosition(qint64 pos);
    void onStoppedAt(qint64 milliseconds);
    void onStarted();
    void setPaused(bool on);
    void enableTrimmed();
    void resetTrim();

signals:
    void currentPositionChanged(qint64 position);
    void playStopRequested();
    void trimmed(bool trimmed);

protected slots:
    void sliderMoved(int pos);

protected:
    void resetTimes();

    QWidget *m_panel = nullptr;
    ClickableLabel *m_playButton = nullptr;
    TrimSlider *m_slider = nullptr;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    int m_timeMode = 1;
};
