#pragma once

#include <QButtonGroup>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVersionNumber>
#include <QWidget>

#include <functional>

namespace Ui {
class SettingsForm;
}
class BaseAPI;
class KeySequenceEditFocused;
class LogSendAPI;
class QLabel;
class QTimer;
class SendLogDialog;

// The window in which the user changes the preferences: start-up and tray, interface
// scale, time-tracking elements, hotkeys, capture and recording options, the update
// state and the sign-out. Lives on the GUI thread; created once per sign-in.
class SettingsForm : public QWidget
{
    Q_OBJECT

public:
    // The hotkey rows, in the order of the form.
    enum HotkeyRow
    {
        StartStopRow,
        CaptureFrameRow,
        VideoRecordRow,
        OpenTheAppRow,
        OpenTheChatRow,
        ScreenshotsManagerRow,
        HotkeyRowCount
    };

    // Asks for a folder: parent, caption, start folder; an empty answer is a cancel.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    // Runs a function after a delay unless the context is gone; tests drive time by hand.
    using DelayRunner = std::function<void(int ms, QObject *context, std::function<void()> fn)>;

    // How long a log report's result stays shown (and a sent one keeps the button off).
    static constexpr int logResultMs = 20000;

    explicit SettingsForm(QWidget *parent = nullptr);
    ~SettingsForm() override;

    void setTrackingControlsHidden(bool hidden);
    // The folder dialog behind "Browse"; tests answer it themselves.
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    void setDelayRunner(DelayRunner runner) { m_delayRunner = std::move(runner); }

    // The log report's zip archive of the data folder's log files (settingsform_logs.cpp).
    QByteArray zipLogs();

    // Width of the hotkey editors for the scale the program started with: metric 175,
    // less at large scales.
    static int hotkeyEditorWidth(int savedScalePercent);
    // The texts of a hotkey row's error label.
    static QString hotkeyOkText();
    static QString hotkeyFailedText();

    KeySequenceEditFocused *hotkeyEditor(HotkeyRow row) const;
    QLabel *hotkeyErrorLabel(HotkeyRow row) const;
    bool isEditingHotkey() const { return m_hotkeysSuspended; }
    int chosenScale() const { return m_scale; }
    bool isDefaultScaleChosen() const { return m_defaultScale; }

signals:
    void goToUpdate();
    void startUpdate();
    void checkUpdate();
    void back();
    void goToLoginPage();
    void restartRequested();

public slots:
    void setNewVersion(QVersionNumber version);
    void updateSetings();
    void onShowUpdateCheckStatus(QString errString);
    void onUpdateNotFound();
    void restoreHotkeys();

private slots:
    void enableAllHotkeys();
    void disableAllHotkeys();
    // Log viewer and log report (settingsform_logs.cpp).
    void showLogs(QString logFilename, QString windowTitle);
    void sendLogDialog();
    void sendLogs();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyLayoutMeasures();
    void setFormTexts();
    void setUpStartAndTray();
    void setUpContinuousRecording();
    void onContinuousToggled(bool checked);
    void followContinuousSetting();
    void setUpControlsPosition();
    void setUpRecordingFolder();
    void browseRecordingFolder();
    void setUpScale();
    void addScaleButton(QWidget *button, int percent);
    void onScaleChosen(int id);
    void updateApplyScaleVisibility();
    void setUpSelectors();
    void setUpRecordingOptions();
    void setUpTrackingElements();
    void updateVersionInfo();
    void showUpdateStatus(const QString &text);

    // Hotkey rows (settingsform_hotkeys.cpp).
    void setupHotkeyEdit(HotkeyRow row);
    void updateHotkeyError(HotkeyRow row);
    bool clearDuplicateHotkeys(KeySequenceEditFocused *editor);
    void onHotkeyFocus(HotkeyRow row);
    void onHotkeyEditFinished(HotkeyRow row);
    void finishHotkeyEdit();
    // An edit the window leaves (hidden or deleted) ends as a finished one.
    void endHotkeyEditInProgress();
    void setHotkeysRegistered(bool on);
    void storeHotkey(HotkeyRow row, const QKeySequence &sequence);
    bool isHotkeyRowRegistered(HotkeyRow row) const;

    // Log report (settingsform_logs.cpp).
    void setUpLogReport();
    void onLogsSent(int report, LogSendAPI *api);
    void onLogsSendFailed(int report, BaseAPI *api);
    void onLogsRefused(int report, LogSendAPI *api);
    void releaseLogSendApi(BaseAPI *api);
    void showLogStatus(const QString &text);
    // Runs fn after the delay while `report` is still the latest report.
    void afterLogResult(int report, QObject *context, std::function<void()> fn);

    Ui::SettingsForm *m_ui;
    QVersionNumber m_newVersion;
    bool m_checkRequested = false;
    QButtonGroup m_scaleGroup;
    QButtonGroup m_lastAreaGroup;
    QButtonGroup m_typedKeysGroup;
    int m_scale = 100;
    bool m_defaultScale = false;
    QList<KeySequenceEditFocused *> m_keyEdits;
    bool m_hotkeysSuspended = false;
    bool m_trackingHidden = false;

    // The row whose editor holds the focus while m_hotkeysSuspended.
    int m_editingRow = -1;
    // The continuous-recording switch is being put back by its own handler.
    bool m_continuousReentry = false;
    // Ends the "latest version" or error text; a newer text restarts it.
    QTimer *m_updateStatusTimer = nullptr;
    FolderChooser m_chooseFolder;
    DelayRunner m_delayRunner;
    SendLogDialog *m_sendLogDialog = nullptr;
    // The report on its way; each report has its own request object.
    QPointer<LogSendAPI> m_logSendApi;
    // Counts the reports, so a late timer of an older one changes nothing.
    int m_logReport = 0;
};
