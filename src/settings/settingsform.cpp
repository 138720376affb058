#include "settings/settingsform.h"

#include "ui_settingsform.h"

#include "api/logsendapi.h"
#include "app/globals.h"
#include "app/sendlogdialog.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "mainwindow/mainwindow.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "widgets/hintwidget.h"
#include "widgets/wheelfocusguard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {

constexpr int updateStatusMs = 10000;

const char *const startContinuousText = "Start Continuous Recording";
const char *const stopContinuousText = "Stop Continuous Recording";

// A stored index outside the selector's items selects its first item.
int validIndex(int index, int count)
{
    return index >= 0 && index < count ? index : 0;
}

// Selects the stored choice; one the selector lacks selects the first item, which is
// then stored in its place.
void selectStored(QComboBox *box, int stored, const std::function<void(int)> &store)
{
    const int index = validIndex(stored, box->count());
    box->setCurrentIndex(index);
    if (index != stored)
        store(index);
}

void setGap(QSpacerItem *gap, int width, int height, QSizePolicy::Policy policy)
{
    gap->changeSize(width, height, policy, policy);
}

} // namespace

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent), m_ui(new Ui::SettingsForm)
{
    Globals *globals = Globals::instance();
    Settings *settings = globals->settings();
    m_chooseFolder = [](QWidget *owner, const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(owner, caption, start, QFileDialog::ShowDirsOnly);
    };
    m_updateStatusTimer = new QTimer(this);
    m_updateStatusTimer->setSingleShot(true);
    connect(m_updateStatusTimer, &QTimer::timeout, this,
            [this] { m_ui->newVersionLabel->clear(); });

    m_ui->setupUi(this);
    applyLayoutMeasures();
    // Scrolling the page over a selector scrolls on; the wheel changes a focused one only.
    WheelFocusGuard::guardChildren(this);
    m_ui->appIconLabel->hide();
    m_ui->onlyMainIconRadioButton->hide();
    m_ui->separateChatIconRadioButton->hide();
    // The switch lives on behind its button; the chat row has no hotkey of its own.
    m_ui->allowContinuousRecord->hide();
    for (QWidget *w : {static_cast<QWidget *>(m_ui->openTheChatLabel),
                       static_cast<QWidget *>(m_ui->openTheChatKeySequenceEdit),
                       static_cast<QWidget *>(m_ui->openTheChatErrorLabel)})
        w->hide();

    connect(this, &SettingsForm::back, this, [this] {
        Settings *s = Globals::instance()->settings();
        s->save();
        s->syncToServer();
        restoreHotkeys();
    });

    setUpStartAndTray();

    // Texts from the updater and the version are shown as they are, never as markup.
    for (QLabel *label : {m_ui->currentVersionLabel, m_ui->newVersionLabel, m_ui->sendLogsStatus})
        label->setTextFormat(Qt::PlainText);
    m_ui->currentVersionLabel->setText(
        QStringLiteral("Current version: %1").arg(Globals::appVersion()));
    m_ui->newVersionLabel->clear();
    m_ui->sendLogsStatus->clear();
    // An updater's answer wraps inside the label column instead of widening it, which
    // would push the controls' column to the right.
    m_ui->newVersionLabel->setWordWrap(true);
    m_ui->newVersionLabel->setSizePolicy(QSizePolicy::Ignored,
                                         m_ui->newVersionLabel->sizePolicy().verticalPolicy());
    updateVersionInfo();

    const int rowHeight = m_ui->mouseEffectOnVideoLabel->height();
    QList<QWidget *> fixedHeight = {
        m_ui->showWhatITypeLabel, m_ui->showLastSelectedAreaLabel, m_ui->allowMovingAreaWhileRec,
        m_ui->allowVideoEncodingHWAccelerationCheckBox, m_ui->allowContinuousRecord};
    for (int row = 0; row < HotkeyRowCount; ++row)
        fixedHeight << hotkeyEditor(HotkeyRow(row));
    for (QWidget *w : fixedHeight)
        w->setFixedHeight(rowHeight);
    for (int row = 0; row < HotkeyRowCount; ++row)
        hotkeyEditor(HotkeyRow(row))->setAlignment(Qt::AlignCenter);

    for (QCheckBox *box : {m_ui->launchOnStartupCheckBox, m_ui->launchToTrayCheckBox,
                           m_ui->closeToTrayCheckBox, m_ui->minimizeToTrayCheckBox})
        connect(box, &QCheckBox::toggled, this, &SettingsForm::updateSetings);

    setUpContinuousRecording();

    for (HotkeyRow row :
         {StartStopRow, OpenTheAppRow, CaptureFrameRow, VideoRecordRow, ScreenshotsManagerRow})
        setupHotkeyEdit(row);

    setUpControlsPosition();
    setUpRecordingFolder();
    if (!settings) {
        qInfo() << "SettingsForm settings() null";
        QCoreApplication::exit(-1);
        return;
    }
    setUpScale();
    setUpLogReport();
    setUpSelectors();
    setUpRecordingOptions();

    // The capture method, frame rate and moving area cannot change during a recording.
    const auto enableRecordingOptions = [this](bool enabled) {
        for (QWidget *w : {static_cast<QWidget *>(m_ui->screenCaptureMethodLabel),
                           static_cast<QWidget *>(m_ui->screenCaptureMethodComboBox),
                           static_cast<QWidget *>(m_ui->videorecordFPSLabel),
                           static_cast<QWidget *>(m_ui->videorecordFPSComboBox),
                           static_cast<QWidget *>(m_ui->allowVideoEncodingHWAccelerationCheckBox),
                           static_cast<QWidget *>(m_ui->allowMovingAreaWhileRec)})
            w->setEnabled(enabled);
    };
    connect(globals, &Globals::recordingStarted, this,
            [enableRecordingOptions] { enableRecordingOptions(false); });
    connect(globals, &Globals::recordingStopped, this,
            [enableRecordingOptions] { enableRecordingOptions(true); });
    connect(m_ui->changelogPushButton, &QPushButton::clicked, this, [] {
        if (auto *window = qobject_cast<MainWindow *>(Globals::instance()->mainWindow()))
            window->showChangelog();
    });

    m_ui->backButton->hide();
    setGap(m_ui->backSpacer, 0, 0, QSizePolicy::Fixed);
    connect(m_ui->backButton, &QPushButton::clicked, this, &SettingsForm::back);

    setUpTrackingElements();
}

SettingsForm::~SettingsForm()
{
    // The editors outlive this part of the object: their last focus signals must not
    // reach it.
    for (int row = 0; row < HotkeyRowCount; ++row)
        disconnect(hotkeyEditor(HotkeyRow(row)), nullptr, this, nullptr);
    if (m_hotkeysSuspended && !Globals::instance()->isClosing())
        setHotkeysRegistered(true);
    m_hotkeysSuspended = false;
    delete m_sendLogDialog;
    // A report still on its way has nobody left to show its result.
    delete m_logSendApi.data();
    delete m_ui;
}

void SettingsForm::applyLayoutMeasures()
{
    m_ui->gridLayout_2->setVerticalSpacing(uiMetric(5));
    for (QSpacerItem *gap : {m_ui->gapBeforeInterface, m_ui->gapBeforeHotkeys,
                             m_ui->gapBeforeScreenshot, m_ui->gapBeforeTroubleshooting})
        setGap(gap, gap->sizeHint().width(), uiMetric(55), QSizePolicy::Minimum);
    for (QSpacerItem *gap : {m_ui->gapAfterSystem, m_ui->gapAfterInterface, m_ui->gapAfterHotkeys,
                             m_ui->gapAfterScreenshot, m_ui->gapAfterTroubleshooting})
        setGap(gap, gap->sizeHint().width(), uiMetric(15), QSizePolicy::Minimum);
    setGap(m_ui->interfaceSizeGap, uiMetric(20), 13, QSizePolicy::Fixed);
    m_ui->launchToTrayLayout->setContentsMargins(uiMetric(25), 0, 0, 0);
    m_ui->scaleLayout->setContentsMargins(uiMetric(23), 0, 0, 0);
    m_ui->scaleLayout->setSpacing(uiMetric(15));
    m_ui->typedKeysLayout->setSpacing(uiMetric(15));
    m_ui->lastAreaLayout->setSpacing(uiMetric(15));
    m_ui->closeToTrayLayout->setContentsMargins(0, 0, 0, 0);
    m_ui->recordingDirLineEdit->setFixedWidth(uiMetric(250));

    QFont header = font();
    header.setWeight(75);
    header.setPixelSize(QFontInfo(font()).pixelSize() + uiMetric(4));
    for (QLabel *label :
         {m_ui->systemSettingsLabel, m_ui->interfaceSettingLabel, m_ui->hotkeySettingLabel,
          m_ui->screenshotAndVideoSettingLabel, m_ui->troubleshootingLabel})
        label->setFont(header);
    for (QPushButton *button :
         {m_ui->updatePushButton, m_ui->checkUpdatePushButton, m_ui->logoutPushButton,
          m_ui->browsePushButton, m_ui->showLogsPushButton, m_ui->showUpdateLogs,
          m_ui->changelogPushButton, m_ui->applyScalePushButton, m_ui->sendLogsButton})
        button->setCursor(Qt::PointingHandCursor);
}

void SettingsForm::setFormTexts()
{
    m_ui->currentVersionLabel->setText(
        QStringLiteral("Current version: %1").arg(Globals::appVersion()));
    updateVersionInfo();
    m_ui->screenshotRecordingsFolderLabel->setText(tr("Recordings & screenshots folder:"));
    const QList<QAbstractButton *> buttons = m_scaleGroup.buttons();
    for (QAbstractButton *button : buttons) {
        const int id = m_scaleGroup.id(button);
        if (id > 0)
            button->setText(QStringLiteral("%1%").arg(id));
    }
    for (int row = 0; row < HotkeyRowCount; ++row)
        updateHotkeyError(HotkeyRow(row));
    followContinuousSetting();
}

void SettingsForm::setUpStartAndTray()
{
    Settings *settings = Globals::instance()->settings();
    connect(m_ui->launchOnStartupCheckBox, &QCheckBox::toggled, m_ui->launchToTrayCheckBox,
            &QWidget::setEnabled);
    m_ui->launchToTrayCheckBox->setEnabled(m_ui->launchOnStartupCheckBox->isChecked());

    connect(m_ui->updatePushButton, &QPushButton::clicked, this, &SettingsForm::startUpdate);
    connect(m_ui->checkUpdatePushButton, &QPushButton::clicked, this, [this] {
        m_checkRequested = true;
        emit checkUpdate();
    });
    connect(m_ui->logoutPushButton, &QPushButton::clicked, this,
            [] { Globals::instance()->settings()->setServerSyncEnabled(false); });
    connect(m_ui->logoutPushButton, &QPushButton::clicked, this,
            [] { emit Globals::instance()->trayActions()->logout()->triggered(false); });

    m_ui->launchOnStartupCheckBox->setChecked(settings->launchOnStartup());
    m_ui->launchToTrayCheckBox->setChecked(settings->launchToTray());
    m_ui->minimizeToTrayCheckBox->setChecked(settings->minimizeToTray());
    m_ui->closeToTrayCheckBox->setChecked(settings->closeToTray());
}

void SettingsForm::updateSetings()
{
    Settings *settings = Globals::instance()->settings();
    settings->setLaunchOnStartup(m_ui->launchOnStartupCheckBox->isChecked());
    settings->setLaunchToTray(m_ui->launchToTrayCheckBox->isChecked());
    settings->setMinimizeToTray(m_ui->minimizeToTrayCheckBox->isChecked());
    settings->setCloseToTray(m_ui->closeToTrayCheckBox->isChecked());
}

void SettingsForm::setUpContinuousRecording()
{
    m_ui->allowContinuousRecord->setChecked(false);
    connect(m_ui->allowContinuousRecord, &QCheckBox::toggled, this,
            &SettingsForm::onContinuousToggled);
    connect(m_ui->startContinuousButton, &QPushButton::clicked, m_ui->allowContinuousRecord,
            &QCheckBox::toggle);
    connect(Globals::instance()->trayActions()->continuousRecording(), &QAction::triggered,
            m_ui->allowContinuousRecord, &QCheckBox::toggle);
    // A recorder that ended by itself turns the setting off: the switch follows.
    connect(Globals::instance()->settings(), &Settings::allowContinuousRecordChanged, this,
            &SettingsForm::followContinuousSetting);
    followContinuousSetting();
}

void SettingsForm::onContinuousToggled(bool checked)
{
    if (Globals::instance()->isContinuousRecording()) {
        if (m_continuousReentry) {
            m_continuousReentry = false;
            return;
        }
        // A start or stop is under way: the switch goes back.
        m_continuousReentry = true;
        m_ui->allowContinuousRecord->setChecked(!checked);
        m_ui->startContinuousButton->setText(
            QLatin1String(checked ? startContinuousText : stopContinuousText));
        return;
    }
    m_continuousReentry = false;
    Globals::instance()->settings()->setAllowContinuousRecord(checked);
    m_ui->startContinuousButton->setText(
        QLatin1String(checked ? stopContinuousText : startContinuousText));
}

void SettingsForm::followContinuousSetting()
{
    const bool on = Globals::instance()->settings()->allowContinuousRecord();
    if (m_ui->allowContinuousRecord->isChecked() != on) {
        const QSignalBlocker block(m_ui->allowContinuousRecord);
        m_ui->allowContinuousRecord->setChecked(on);
    }
    m_ui->startContinuousButton->setText(
        QLatin1String(on ? stopContinuousText : startContinuousText));
}

void SettingsForm::setUpControlsPosition()
{
    QComboBox *box = m_ui->controlsPositionComboBox;
    box->addItems({tr("Top left"), tr("Top right"), tr("Bottom left"), tr("Bottom right")});
    const auto storePosition = [](int index) {
        if (index >= 0)
            Globals::instance()->settings()->setRecordingControlsPosition(index);
    };
    selectStored(box, Globals::instance()->settings()->recordingControlsPosition(), storePosition);
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, storePosition);
}

void SettingsForm::setUpRecordingFolder()
{
    m_ui->recordingDirLineEdit->setReadOnly(true);
    m_ui->recordingDirLineEdit->setText(Globals::instance()->settings()->recordingDir());
    connect(m_ui->browsePushButton, &QPushButton::clicked, this,
            &SettingsForm::browseRecordingFolder);
}

void SettingsForm::browseRecordingFolder()
{
    QString start = m_ui->recordingDirLineEdit->text();
    // A stored folder that is gone no longer leads anywhere: start at home.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString path = m_chooseFolder(this, tr("Recordings Directory"), start).trimmed();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    m_ui->recordingDirLineEdit->setText(path);
    Globals::instance()->settings()->setRecordingDir(path);
}

void SettingsForm::setUpScale()
{
    Settings *settings = Globals::instance()->settings();
    m_scale = settings->scaleFactor();
    m_defaultScale = settings->defaultScale();
    m_scaleGroup.addButton(m_ui->defaultScaleRadioButton);
    const QList<QRadioButton *> buttons = {m_ui->scale0RadioButton, m_ui->scale1RadioButton,
                                           m_ui->scale2RadioButton, m_ui->scale3RadioButton,
                                           m_ui->scale4RadioButton, m_ui->scale5RadioButton};
    const QList<int> &percents = Settings::scaleFactors();
    for (int i = 0; i < buttons.size() && i < percents.size(); ++i)
        addScaleButton(buttons[i], percents[i]);

    if (m_defaultScale && m_scale == Settings::defaultScaleFactorForScreen()) {
        m_ui->defaultScaleRadioButton->setChecked(true);
    } else {
        int v = m_scale;
        QAbstractButton *button = m_scaleGroup.button(v);
        while (!button) {
            qInfo() << "SettingsForm no button representing scale" << settings->scaleFactor()
                    << "will round with base 10 and try again";
            const int rounded = int(std::floor(v / 10.0 + 0.5)) * 10;
            if (rounded == v)
                break;
            v = rounded;
            button = m_scaleGroup.button(v);
        }
        // A scale that matches no button even rounded: the operating system decides.
        (button ? button : m_ui->defaultScaleRadioButton)->setChecked(true);
    }
    connect(&m_scaleGroup, &QButtonGroup::idClicked, this, &SettingsForm::onScaleChosen);
    m_ui->applyScalePushButton->hide();
    connect(m_ui->applyScalePushButton, &QPushButton::clicked, this, [this] {
        Settings *s = Globals::instance()->settings();
        s->setScaleFactor(m_scale);
        s->setDefaultScale(m_defaultScale);
        s->save();
        emit restartRequested();
    });
}

void SettingsForm::addScaleButton(QWidget *button, int percent)
{
    auto *radio = static_cast<QAbstractButton *>(button);
    m_scaleGroup.addButton(radio, percent);
    radio->setText(QStringLiteral("%1%").arg(percent));
}

void SettingsForm::onScaleChosen(int id)
{
    Settings *settings = Globals::instance()->settings();
    if (m_ui->defaultScaleRadioButton->isChecked()) {
        m_scale = Settings::defaultScaleFactorForScreen();
        m_defaultScale = true;
        updateApplyScaleVisibility();
        settings->setDefaultScale(true);
        settings->save();
        return;
    }
    m_scale = id;
    if (m_defaultScale) {
        m_defaultScale = false;
        updateApplyScaleVisibility();
        settings->setDefaultScale(false);
        settings->save();
        return;
    }
    updateApplyScaleVisibility();
}

void SettingsForm::updateApplyScaleVisibility()
{
    m_ui->applyScalePushButton->setVisible(m_scale !=
                                           Globals::instance()->settings()->scaleFactor());
}

void SettingsForm::setUpSelectors()
{
    Settings *settings = Globals::instance()->settings();
    QComboBox *tools = m_ui->autoselectToolCombobox;
    tools->addItems({tr("None"), tr("Rectangle"), tr("Arrow"), tr("Text"), tr("Line"),
                     tr("Pixelator"), tr("Free draw")});
    tools->setEnabled(true);
    settings->setAutoSelectPainterToolEnabled(true);
    const auto storeTool = [](int i) {
        Settings *s = Globals::instance()->settings();
        if (i < 0)
            return;
        if (i == 0)
            s->setAutoSelectPainterToolEnabled(false);
        else if (!s->autoSelectPainterToolEnabled())
            s->setAutoSelectPainterToolEnabled(true);
        s->setAutoSelectPainterTool(i);
    };
    connect(tools, QOverload<int>::of(&QComboBox::currentIndexChanged), this, storeTool);
    selectStored(tools, settings->autoSelectPainterTool(), storeTool);

    QComboBox *effects = m_ui->effectOnVideoComboBox;
    effects->addItems(
        {tr("Ripple and cursor jump"), tr("Only ripple"), tr("Only cursor jump"), tr("None")});
    const auto storeEffect = [](int i) {
        if (i < 0)
            return;
        Globals::instance()->setMouseEffects(i == 0 || i == 1, i == 0 || i == 2);
        Globals::instance()->settings()->setEffectOnVideo(i);
    };
    connect(effects, QOverload<int>::of(&QComboBox::currentIndexChanged), this, storeEffect);
    selectStored(effects, settings->effectOnVideo(), storeEffect);

    m_ui->screenshotRecordingsFolderLabel->setText(tr("Recordings & screenshots folder:"));

    m_typedKeysGroup.addButton(m_ui->showItypeOnVideo, 0);
    m_typedKeysGroup.addButton(m_ui->hideItypeOnVideo, 1);
    connect(&m_typedKeysGroup, &QButtonGroup::idClicked, this,
            [](int id) { Globals::instance()->settings()->setShowWhatItypeOnVideo(id != 1); });
    m_typedKeysGroup.button(settings->showWhatItypeOnVideo() ? 0 : 1)->toggle();
    m_lastAreaGroup.addButton(m_ui->showLastSelectedArea, 0);
    m_lastAreaGroup.addButton(m_ui->hideLastSelectedArea, 1);
    connect(&m_lastAreaGroup, &QButtonGroup::idClicked, this,
            [](int id) { Globals::instance()->settings()->setShowLastSelectedArea(id != 1); });
    m_lastAreaGroup.button(settings->showLastSelectedArea() ? 0 : 1)->toggle();
}

void SettingsForm::setUpRecordingOptions()
{
    Globals *globals = Globals::instance();
    Settings *settings = globals->settings();
    connect(m_ui->allowMovingAreaWhileRec, &QCheckBox::toggled, this, [](bool checked) {
        Globals::instance()->setAllowMovingVideorecFrame(checked);
        Globals::instance()->settings()->save();
    });
    m_ui->allowMovingAreaWhileRec->setChecked(globals->allowMovingVideorecFrame());

    QComboBox *fps = m_ui->videorecordFPSComboBox;
    for (int choice : Settings::videoFpsChoices())
        fps->addItem(QString::number(choice));
    connect(fps, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [fps](int i) {
        // No item (a stored limit the list lacks) stores nothing.
        if (i >= 0)
            Globals::instance()->settings()->setVideorecMaxFPS(fps->itemText(i).toInt());
    });
    fps->setCurrentIndex(fps->findText(QString::number(settings->videorecMaxFPS())));

    QComboBox *method = m_ui->screenCaptureMethodComboBox;
    method->addItems({QStringLiteral("Qt"), QStringLiteral("libavdevice")});
    const auto storeMethod = [](int i) {
        if (i >= 0)
            Globals::instance()->settings()->setScreenCaptureMethod(i);
    };
    connect(method, QOverload<int>::of(&QComboBox::currentIndexChanged), this, storeMethod);
    selectStored(method, settings->screenCaptureMethod(), storeMethod);

    QCheckBox *hw = m_ui->allowVideoEncodingHWAccelerationCheckBox;
    hw->setChecked(settings->allowHardwareAcceleratedVideoEncoding());
    hw->setChecked(false);
    hw->hide();
    connect(hw, &QCheckBox::toggled, settings, &Settings::setAllowHardwareAcceleratedVideoEncoding);
}

void SettingsForm::setUpTrackingElements()
{
    Settings *settings = Globals::instance()->settings();
    m_ui->showTimeTrackingElementsCheckBox->setChecked(settings->showTimeTrackingElements());
    connect(m_ui->showTimeTrackingElementsCheckBox, &QCheckBox::toggled, this, [](bool checked) {
        Settings *s = Globals::instance()->settings();
        s->setServerSyncEnabled(true);
        s->setShowTimeTrackingElements(checked);
        emit Globals::instance()->updateTrackingElementsUI();
    });
    m_ui->showFloatingPanelWhileTimerCheckBox->setChecked(settings->showFloatingPanel());
    connect(m_ui->showFloatingPanelWhileTimerCheckBox, &QCheckBox::toggled, this, [](bool checked) {
        Globals *g = Globals::instance();
        g->settings()->setServerSyncEnabled(true);
        g->settings()->setShowFloatingPanel(checked);
        auto *window = qobject_cast<MainWindow *>(g->mainWindow());
        if (!window)
            return;
        if (!checked)
            window->floatingPanel()->hide();
        else if (g->isTimerActive())
            window->floatingPanel()->show();
    });
    m_ui->showHintAboutApp->setChecked(settings->showHintAboutApp());
    connect(m_ui->showHintAboutApp, &QCheckBox::toggled, this, [](bool checked) {
        Globals *g = Globals::instance();
        g->settings()->setServerSyncEnabled(true);
        g->settings()->setShowHintAboutApp(checked);
        if (HintWidget *hint = g->hintWidget())
            hint->setHintEnabled(checked);
    });
}

void SettingsForm::updateVersionInfo()
{
    if (Globals::appVersionNumber() < m_newVersion) {
        m_ui->newVersionLabel->setText(
            QStringLiteral("There is a new version of Tavo: %1").arg(m_newVersion.toString()));
        m_ui->updatePushButton->show();
        m_ui->checkUpdatePushButton->hide();
    } else {
        m_ui->newVersionLabel->clear();
        m_ui->updatePushButton->hide();
        m_ui->checkUpdatePushButton->show();
    }
}

void SettingsForm::setNewVersion(QVersionNumber version)
{
    m_newVersion = version;
    m_updateStatusTimer->stop();
    updateVersionInfo();
}

void SettingsForm::onShowUpdateCheckStatus(QString errString)
{
    if (!m_checkRequested)
        return;
    m_checkRequested = false;
    showUpdateStatus(errString);
}

void SettingsForm::showUpdateStatus(const QString &text)
{
    m_ui->newVersionLabel->setText(text);
    m_updateStatusTimer->start(updateStatusMs);
}

void SettingsForm::onUpdateNotFound()
{
    onShowUpdateCheckStatus(tr("This is the latest version"));
}

void SettingsForm::setTrackingControlsHidden(bool hidden)
{
    m_trackingHidden = hidden;
    const bool v = !hidden;
    for (QWidget *w : {static_cast<QWidget *>(m_ui->startStopLabel),
                       static_cast<QWidget *>(m_ui->showTimeTrackingElementsCheckBox),
                       static_cast<QWidget *>(m_ui->showFloatingPanelWhileTimerCheckBox),
                       static_cast<QWidget *>(m_ui->startStopKeySequenceEdit),
                       static_cast<QWidget *>(m_ui->startStopKeyErrorLabel),
                       static_cast<QWidget *>(m_ui->openTheAppLabel),
                       static_cast<QWidget *>(m_ui->openTheAppKeySequenceEdit),
                       static_cast<QWidget *>(m_ui->openTheAppErrorLabel),
                       static_cast<QWidget *>(m_ui->recordingControlsPositionLabel),
                       static_cast<QWidget *>(m_ui->controlsPositionComboBox)})
        w->setVisible(v);
    const int g = hidden ? 0 : m_ui->mouseEffectOnVideoLabel->height();
    for (QWidget *w : {static_cast<QWidget *>(m_ui->startStopKeySequenceEdit),
                       static_cast<QWidget *>(m_ui->openTheAppKeySequenceEdit),
                       static_cast<QWidget *>(m_ui->controlsPositionComboBox)})
        w->setFixedHeight(g);
    // The recording controls go to a fixed corner only while their selector is hidden,
    // so a chosen position survives showing the controls again.
    if (hidden)
        m_ui->controlsPositionComboBox->setCurrentIndex(3);

    Globals *globals = Globals::instance();
    TrayActions *actions = globals->trayActions();
    for (QAction *action : {actions->startStop(), actions->showMainWindow()}) {
        action->setEnabled(v);
        action->setVisible(v);
    }
    globals->settings()->startStopHotKey()->setRegistered(v);
    // During a hotkey edit the end of the edit registers it again.
    if (!v || !m_hotkeysSuspended)
        globals->settings()->showMainWindowHotKey()->setRegistered(v);

    for (QWidget *w : {static_cast<QWidget *>(m_ui->screenCaptureMethodLabel),
                       static_cast<QWidget *>(m_ui->videorecordFPSLabel)}) {
        w->setVisible(v);
        w->setFixedHeight(g);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_ui->screenCaptureMethodComboBox),
                       static_cast<QWidget *>(m_ui->videorecordFPSComboBox),
                       static_cast<QWidget *>(m_ui->allowMovingAreaWhileRec),
                       static_cast<QWidget *>(m_ui->startContinuousButton)})
        w->setVisible(v);
    m_ui->allowContinuousRecord->hide();
    m_ui->backButton->setVisible(hidden);
    if (hidden) {
        setGap(m_ui->backSpacer, 0, uiMetric(60), QSizePolicy::Fixed);
        m_ui->allowContinuousRecord->setChecked(false);
    } else {
        setGap(m_ui->backSpacer, 0, 0, QSizePolicy::Fixed);
    }
    m_ui->verticalLayout_2->invalidate();
}

void SettingsForm::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void SettingsForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        setFormTexts();
    }
}

void SettingsForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_hotkeysSuspended) {
        event->accept();
        emit back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Globals::instance()->settings()->setServerSyncEnabled(true);
}

void SettingsForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    endHotkeyEditInProgress();
}
