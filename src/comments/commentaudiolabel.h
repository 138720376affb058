#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class AudioPlayerControlsAdv;
class CommentFile;
#include "gallery/mediaplayer.h"
class WaitingSpinnerWidget;

// One voice message of a comment: the voice controls over a player built at the first
// play. A spinner turns over the row until the player starts; a start that fails or
// stops first ends the spinner too. Each start or resume is announced with the
// attachment's id, and a row pauses when another id is announced.
class CommentAudioLabel : public QFrame
{
    Q_OBJECT
public:
    explicit CommentAudioLabel(QWidget *parent = nullptr);
    CommentAudioLabel(CommentFile *file, QWidget *parent = nullptr);
    ~CommentAudioLabel() override;

    void setFile(CommentFile *file);
    qint64 dataId() const { return m_dataId; }
    QString url() const { return m_url; }
    qint64 askedPosition() const { return m_position; }

    AudioPlayerControlsAdv *controls() const { return m_controls; }
    MediaPlayer *player() const { return m_player.data(); }
    WaitingSpinnerWidget *spinner() const { return m_spinner; }
    void pauseIfPlaying();

public slots:
    void onOtherStartedPlaying(qint64 otherDataId);

signals:
    void startedPlaying(qint64 dataId);

private slots:
    void onPlayPauseButton();
    void onStartedPlay();
    void onStoppedPlay();
    void onCurrentPositionChanged(qint64 position);

private:
    void build();
    // False when the url may not be played.
    bool createPlayer();
    void onError(const QString &message);
    void showSpinner();
    void hideSpinner();

    AudioPlayerControlsAdv *m_controls = nullptr;
    QPointer<MediaPlayer> m_player;
    QString m_url;
    WaitingSpinnerWidget *m_spinner = nullptr;
    qint64 m_position = 0;
    qint64 m_dataId = 0;
    // The current start has not been reported yet.
    bool m_awaitingStart = false;
};
