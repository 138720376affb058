#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

class DropMic;
class RecordButton;
class RecordIntervalButton;
class StartRecordButton;

// The recording toolbar of the capture overlay: microphone, countdown length, gallery,
// the REC button and, while recording, only the stop button. It emits what was asked;
// the overlay acts.
class RecordsButtonMenu : public QWidget
{
    Q_OBJECT
public:
    // (display name, device name); row 0 is ("Do not record audio", "").
    using MicrophoneList = QList<QPair<QString, QString>>;

    explicit RecordsButtonMenu(QWidget *parent);
    ~RecordsButtonMenu() override;

    void fitToWidth(int width);
    void refreshMicrophoneButton();
    void showMicrophoneList();
    void buildMicrophoneList();

    static const MicrophoneList &microphoneDevices();
    // The list from the input devices that support the recording format: the default one
    // first (empty when there is none), then the others in order, each name once.
    static MicrophoneList microphoneList(const QString &defaultDevice, const QStringList &devices);

    RecordButton *microphoneButton() const { return m_microphone; }
    RecordIntervalButton *intervalButton() const { return m_interval; }
    RecordButton *galleryButton() const { return m_gallery; }
    StartRecordButton *startButton() const { return m_start; }
    RecordButton *stopButton() const { return m_stop; }
    DropMic *microphonePopup() const { return m_popup; }

signals:
    void modeSelected(int i);
    void showHint(QString hint);
    void hideHint();
    void changeButtons(bool isEnable);

private:
    int selectedRow();
    void storeChoice(int row);
    void showMicrophoneState(int row);
    void onChangeButtons(bool isEnable);

    QWidget *m_overlay;
    DropMic *m_popup;
    RecordButton *m_microphone;
    RecordIntervalButton *m_interval;
    RecordButton *m_gallery;
    StartRecordButton *m_start;
    RecordButton *m_stop;
};
