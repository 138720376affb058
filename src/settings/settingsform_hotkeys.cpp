#include "settings/settingsform.h"

#include "ui_settingsform.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "widgets/keysequenceeditfocused.h"

#include <QObject>

int SettingsForm::hotkeyEditorWidth(int savedScalePercent)
{
    int d = 0;
    switch (savedScalePercent) {
    case 200:
        d = -25;
        break;
    case 250:
    case 300:
        d = -50;
        break;
    default:
        break;
    }
    return uiMetric(175 + d);
}

QString SettingsForm::hotkeyOkText()
{
    static const QString text = QObject::tr("Ok");
    return text;
}

QString SettingsForm::hotkeyFailedText()
{
    static const QString text = QObject::tr("Can't set hotkey");
    return text;
}

KeySequenceEditFocused *SettingsForm::hotkeyEditor(HotkeyRow row) const
{
    switch (row) {
    case StartStopRow:
        return m_ui->startStopKeySequenceEdit;
    case CaptureFrameRow:
        return m_ui->captureFrameKeySequenceEdit;
    case VideoRecordRow:
        return m_ui->videorecordKeySequenceEdit;
    case OpenTheAppRow:
        return m_ui->openTheAppKeySequenceEdit;
    case OpenTheChatRow:
        return m_ui->openTheChatKeySequenceEdit;
    case ScreenshotsManagerRow:
    case HotkeyRowCount:
        break;
    }
    return m_ui->screenshotsKeySequenceEdit;
}

QLabel *SettingsForm::hotkeyErrorLabel(HotkeyRow row) const
{
    switch (row) {
    case StartStopRow:
        return m_ui->startStopKeyErrorLabel;
    case CaptureFrameRow:
        return m_ui->captureFrameKeyErrorLabel;
    case VideoRecordRow:
        return m_ui->videorecordKeyErrorLabel;
    case OpenTheAppRow:
        return m_ui->openTheAppErrorLabel;
    case OpenTheChatRow:
        return m_ui->openTheChatErrorLabel;
    case ScreenshotsManagerRow:
    case HotkeyRowCount:
        break;
    }
    return m_ui->screenshotsKeyErrorLabel;
}

namespace {

QKeySequence storedSequence(SettingsForm::HotkeyRow row)
{
    Settings *s = Globals::instance()->settings();
    switch (row) {
    case SettingsForm::StartStopRow:
        return s->startStopKeySequence();
    case SettingsForm::CaptureFrameRow:
        return s->captureFrameKeySequence();
    case SettingsForm::VideoRecordRow:
        return s->videoRecordKeySequence();
    case SettingsForm::OpenTheAppRow:
        return s->showMainWindowSequence();
    case SettingsForm::OpenTheChatRow:
        return s->windowWithChatKeySequence();
    case SettingsForm::ScreenshotsManagerRow:
    case SettingsForm::HotkeyRowCount:
        break;
    }
    return s->screenshotsManagerKeySequence();
}

} // namespace

bool SettingsForm::isHotkeyRowRegistered(HotkeyRow row) const
{
    Settings *s = Globals::instance()->settings();
    switch (row) {
    case StartStopRow:
        return s->isStartStopHotkeyRegistered();
    case CaptureFrameRow:
        return s->isCaptureFrameHotkeyRegistered();
    case VideoRecordRow:
        return s->isVideoRecordHotkeyRegistered();
    case OpenTheAppRow:
        return s->isShowMainWindowHotkeyRegistered();
    case OpenTheChatRow:
        return s->isWindowWithChatHotkeyRegistered();
    case ScreenshotsManagerRow:
    case HotkeyRowCount:
        break;
    }
    return s->isScreenshotsManagerHotkeyRegistered();
}

void SettingsForm::storeHotkey(HotkeyRow row, const QKeySequence &sequence)
{
    Settings *s = Globals::instance()->settings();
    switch (row) {
    case StartStopRow:
        s->setStartStopKeySequence(sequence);
        break;
    case CaptureFrameRow:
        s->setCaptureFrameKeySequence(sequence);
        break;
    case VideoRecordRow:
        s->setVideoRecordKeySequence(sequence);
        break;
    case OpenTheAppRow:
        s->setShowMainWindowSequence(sequence);
        break;
    case ScreenshotsManagerRow:
        s->setScreenshotsManagerKeySequence(sequence);
        break;
    case OpenTheChatRow:
    case HotkeyRowCount:
        break;
    }
}

void SettingsForm::setupHotkeyEdit(HotkeyRow row)
{
    KeySequenceEditFocused *editor = hotkeyEditor(row);
    editor->setKeySequence(storedSequence(row));
    updateHotkeyError(row);
    connect(editor, &KeySequenceEditFocused::focusIn, this, [this, row] { onHotkeyFocus(row); });
    connect(editor, &QLineEdit::editingFinished, this, [this, row] { onHotkeyEditFinished(row); });
    m_keyEdits.append(editor);
}

void SettingsForm::updateHotkeyError(HotkeyRow row)
{
    if (m_trackingHidden && (row == StartStopRow || row == OpenTheAppRow))
        return;
    QLabel *label = hotkeyErrorLabel(row);
    label->setText(isHotkeyRowRegistered(row) ? hotkeyOkText() : hotkeyFailedText());
    if (row != OpenTheChatRow)
        label->show();
}

bool SettingsForm::clearDuplicateHotkeys(KeySequenceEditFocused *editor)
{
    const QKeySequence sequence = editor->keySequence();
    bool dup = false;
    for (KeySequenceEditFocused *other : qAsConst(m_keyEdits)) {
        if (other != editor && other->keySequence() == sequence) {
            other->clear();
            dup = true;
        }
    }
    return dup;
}

void SettingsForm::onHotkeyFocus(HotkeyRow row)
{
    if (m_hotkeysSuspended)
        return;
    disableAllHotkeys();
    hotkeyErrorLabel(row)->hide();
    m_hotkeysSuspended = true;
    m_editingRow = row;
}

void SettingsForm::onHotkeyEditFinished(HotkeyRow row)
{
    if (!m_hotkeysSuspended)
        return;
    KeySequenceEditFocused *editor = hotkeyEditor(row);
    if (clearDuplicateHotkeys(editor)) {
        finishHotkeyEdit();
        // A sequence no hotkey can take: the setter refuses it and reports the row.
        storeHotkey(row,
                    QKeySequence::fromString(QString(QChar(0x0128)), QKeySequence::PortableText));
    } else {
        storeHotkey(row, editor->keySequence());
        finishHotkeyEdit();
    }
    updateHotkeyError(row);
}

void SettingsForm::finishHotkeyEdit()
{
    // Idle first: the editor's focus loss below reports its edit once more.
    m_hotkeysSuspended = false;
    m_editingRow = -1;
    restoreHotkeys();
    setFocus(Qt::OtherFocusReason);
    enableAllHotkeys();
}

void SettingsForm::endHotkeyEditInProgress()
{
    if (!m_hotkeysSuspended)
        return;
    const int row = m_editingRow;
    if (row >= 0 && row < HotkeyRowCount) {
        onHotkeyEditFinished(HotkeyRow(row));
    } else {
        enableAllHotkeys();
        m_hotkeysSuspended = false;
    }
    // Whatever happens to the window now, the editor records nothing more.
    if (row >= 0 && row < HotkeyRowCount)
        hotkeyEditor(HotkeyRow(row))->clearFocus();
}

void SettingsForm::enableAllHotkeys()
{
    setHotkeysRegistered(true);
}

void SettingsForm::disableAllHotkeys()
{
    setHotkeysRegistered(false);
}

void SettingsForm::setHotkeysRegistered(bool on)
{
    Settings *s = Globals::instance()->settings();
    s->captureFrameHotKey()->setRegistered(on);
    s->videoRecordHotKey()->setRegistered(on);
    s->showMainWindowHotKey()->setRegistered(on);
    s->screenshotsManagerHotKey()->setRegistered(on);
}

void SettingsForm::restoreHotkeys()
{
    static const int width = hotkeyEditorWidth(Settings::savedScaleFactor());
    for (HotkeyRow row : {CaptureFrameRow, VideoRecordRow, ScreenshotsManagerRow, StartStopRow,
                          OpenTheChatRow, OpenTheAppRow}) {
        KeySequenceEditFocused *editor = hotkeyEditor(row);
        editor->setKeySequence(storedSequence(row));
        editor->setFixedWidth(width);
        updateHotkeyError(row);
    }
    Settings *settings = Globals::instance()->settings();
    m_ui->autoselectToolCombobox->setEnabled(true);
    QComboBox *tools = m_ui->autoselectToolCombobox;
    const int tool = settings->autoSelectPainterTool();
    tools->setCurrentIndex(tool >= 0 && tool < tools->count() ? tool : 0);
    QComboBox *effects = m_ui->effectOnVideoComboBox;
    const int effect = settings->effectOnVideo();
    effects->setCurrentIndex(effect >= 0 && effect < effects->count() ? effect : 0);
    m_typedKeysGroup.button(settings->showWhatItypeOnVideo() ? 0 : 1)->toggle();
    m_lastAreaGroup.button(settings->showLastSelectedArea() ? 0 : 1)->toggle();
    setFocus(Qt::OtherFocusReason);
}
