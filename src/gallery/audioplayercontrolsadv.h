#pragma once

#include "gallery/playercontrolsbase.h"

#include <QColor>
#include <QVector>

class AudioWaveLabel;
class QLabel;

// The voice-message row: a round play button and the wave form with the played part
// highlighted, above the duration (stopped) or position and duration (playing). A click
// on the wave form seeks; the "Download" action opens the file's http or https URL.
class AudioPlayerControlsAdv : public PlayerControlsBase
{
    Q_OBJECT
public:
    AudioPlayerControlsAdv(const QColor &foreground, const QColor &background,
                           QWidget *parent = nullptr);
    ~AudioPlayerControlsAdv() override;

    void setAudio(const QString &url, int duration, const QVector<int> &waveForm);
    void setPlayer(MediaPlayer *player) override;
    void setButtonGlyph(ClickableLabel *button, int glyph) override;
    void initUi() override;
    void updatePositionText() override;
    void updateDurationText() override;

    // "mm:ss" without hours.
    static QString durationText(qint64 ms);
    // How many wave values count as played at position of duration.
    static int playedCount(int values, qint64 duration, qint64 position);

    QString url() const { return m_url; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *durationLabel() const { return m_durationLabel; }
    AudioWaveLabel *waveLabel() const { return m_waveLabel; }

private:
    void updateWave();
    void onWaveClicked(int x);

    QWidget *m_rightWidget = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QString m_url;
    QLabel *m_nameLabel = nullptr;
    qint64 m_waveDuration = 0;
    QVector<int> m_waveForm;
    QColor m_foreground;
    QColor m_background;
    AudioWaveLabel *m_waveLabel = nullptr;
};
