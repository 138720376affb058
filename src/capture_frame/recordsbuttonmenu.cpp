#include "capture_frame/recordsbuttonmenu.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/recordbutton.h"
#include "capture_frame/recordintervalbutton.h"
#include "capture_frame/startrecordbutton.h"
#include "settings/settings.h"
#include "widgets/dropmic.h"
#include "widgets/eventfilters.h"

#include <QAudioDeviceInfo>
#include <QCursor>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QTimer>

namespace {

const QChar microphoneOffGlyph(0xE877);
const QChar microphoneGlyph(0xE8C5);
const QChar folderGlyph(0xE8C4);
const QChar closeGlyph(0xE908);

RecordsButtonMenu::MicrophoneList &devices()
{
    static RecordsButtonMenu::MicrophoneList list;
    return list;
}

} // namespace

RecordsButtonMenu::RecordsButtonMenu(QWidget *parent)
    : QWidget(parent), m_overlay(parent), m_popup(new DropMic(parent)),
      m_microphone(new RecordButton(microphoneOffGlyph, tr("Select Microphone"), false, this)),
      m_interval(new RecordIntervalButton(this)),
      m_gallery(new RecordButton(folderGlyph, tr("Open Gallery"), false, this)),
      m_start(new StartRecordButton(this)),
      m_stop(new RecordButton(closeGlyph, QString(), false, this))
{
    devices().clear();
    m_popup->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(uiMetric(2));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_microphone);
    layout->addWidget(m_interval);
    layout->addSpacerItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_gallery);
    layout->addWidget(m_start);
    layout->addWidget(m_stop);

    connect(m_popup, &DropMic::currentIndexChanged, this, &RecordsButtonMenu::storeChoice);
    m_popup->installEventFilter(new EventFilter(this, QEvent::Leave, [this](QEvent *) {
        m_popup->hide();
        return false;
    }));
    installEventFilter(new EventFilter(this, QEvent::Leave, [this](QEvent *) {
        const QRect popup(m_popup->mapToGlobal(QPoint(0, 0)), m_popup->size());
        if (!popup.contains(QCursor::pos()))
            m_popup->hide();
        return false;
    }));
    connect(m_popup, &DropMic::currentIndexChanged, this, &RecordsButtonMenu::showMicrophoneState);
    connect(m_microphone, &QPushButton::clicked, this, &RecordsButtonMenu::showMicrophoneList);
    connect(m_interval, &RecordIntervalButton::interval, m_start,
            &StartRecordButton::changeInterval);
    connect(m_start, &StartRecordButton::startRecord, this, &RecordsButtonMenu::modeSelected);
    connect(m_gallery, &QPushButton::clicked, this, [this] { emit modeSelected(2); });
    connect(m_stop, &QPushButton::clicked, this, [this] { emit modeSelected(3); });
    const QList<QPair<QWidget *, QString>> hinted{{m_interval, m_interval->hint()},
                                                  {m_start, m_start->hint()},
                                                  {m_microphone, m_microphone->hint()},
                                                  {m_gallery, m_gallery->hint()}};
    for (const auto &h : hinted) {
        const QString hint = h.second;
        h.first->installEventFilter(new EventFilter(h.first, QEvent::Enter, [this, hint](QEvent *) {
            emit showHint(hint);
            return false;
        }));
        h.first->installEventFilter(new EventFilter(h.first, QEvent::Leave, [this](QEvent *) {
            emit hideHint();
            return false;
        }));
    }
    connect(this, &RecordsButtonMenu::changeButtons, this, &RecordsButtonMenu::onChangeButtons,
            Qt::DirectConnection);

    adjustSize();
    refreshMicrophoneButton();
    QTimer::singleShot(100, m_interval, &RecordIntervalButton::loadSavedInterval);
}

RecordsButtonMenu::~RecordsButtonMenu()
{
    delete m_popup;
}

const RecordsButtonMenu::MicrophoneList &RecordsButtonMenu::microphoneDevices()
{
    return devices();
}

RecordsButtonMenu::MicrophoneList RecordsButtonMenu::microphoneList(const QString &defaultDevice,
                                                                    const QStringList &others)
{
    MicrophoneList list{{tr("Do not record audio"), QString()}};
    QStringList seen;
    if (!defaultDevice.isEmpty()) {
        list.append({defaultDevice.simplified(), defaultDevice});
        seen << defaultDevice;
    }
    for (const QString &name : others) {
        if (seen.contains(name))
            continue;
        list.append({name.simplified(), name});
        seen << name;
    }
    return list;
}

void RecordsButtonMenu::buildMicrophoneList()
{
    const QAudioFormat format = Globals::audioFormat();
    QString defaultName;
    const QAudioDeviceInfo defaultInput = QAudioDeviceInfo::defaultInputDevice();
    if (!defaultInput.isNull() && defaultInput.isFormatSupported(format))
        defaultName = defaultInput.deviceName();
    QStringList others;
    for (const QAudioDeviceInfo &device : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        if (device.isFormatSupported(format))
            others << device.deviceName();
    }
    devices() = microphoneList(defaultName, others);
}

int RecordsButtonMenu::selectedRow()
{
    Settings *settings = Globals::instance()->settings();
    int selected = 0;
    const MicrophoneList &list = devices();
    for (int r = 0; r < list.size(); ++r) {
        if (settings->useAudioDevice() && settings->lastAudioDevice() == list.at(r).second)
            selected = r;
    }
    // The remembered device is gone: no sound until the user picks one.
    if (settings->useAudioDevice() && selected == 0) {
        settings->setUseAudioDevice(false);
        settings->save();
    }
    return selected;
}

void RecordsButtonMenu::refreshMicrophoneButton()
{
    buildMicrophoneList();
    const int row = selectedRow();
    QStringList names;
    for (const auto &d : devices())
        names << d.first;
    m_popup->setStringList(names);
    m_popup->setCurrentIndex(row);
    if (row != 0) {
        m_microphone->setCheckable(false);
        m_microphone->setChecked(false);
        m_microphone->setGlyph(microphoneGlyph);
    } else {
        m_microphone->setGlyph(microphoneOffGlyph);
        m_microphone->setCheckable(true);
        m_microphone->setChecked(true);
    }
}

void RecordsButtonMenu::showMicrophoneList()
{
    if (m_popup->isVisible())
        return;
    buildMicrophoneList();
    const int row = selectedRow();
    QStringList names;
    for (const auto &d : devices())
        names << d.first;
    m_popup->setStringList(names);
    m_popup->setCurrentIndex(row);
    m_popup->showDrop(QCursor::pos(), uiMetric(250), m_overlay);
}

void RecordsButtonMenu::storeChoice(int row)
{
    Settings *settings = Globals::instance()->settings();
    if (row >= 1 && row < devices().size()) {
        settings->setLastAudioDevice(devices().at(row).second);
        settings->setUseAudioDevice(true);
        settings->save();
    } else if (row == 0) {
        settings->setUseAudioDevice(false);
        settings->save();
    }
}

void RecordsButtonMenu::showMicrophoneState(int row)
{
    if (row < 1) {
        m_microphone->setGlyph(microphoneOffGlyph);
        m_microphone->setCheckable(true);
        m_microphone->setChecked(true);
    } else {
        m_microphone->setCheckable(false);
        m_microphone->setChecked(false);
        m_microphone->setGlyph(microphoneGlyph);
    }
    m_popup->hide();
}

void RecordsButtonMenu::fitToWidth(int width)
{
    if (width == this->width())
        return;
    adjustSize();
    setFixedWidth(qMax(width, layout()->sizeHint().width()));
}

void RecordsButtonMenu::onChangeButtons(bool isEnable)
{
    if (isEnable)
        refreshMicrophoneButton();
    m_microphone->setVisible(isEnable);
    m_interval->setVisible(isEnable);
    m_gallery->setVisible(isEnable);
    m_start->setVisible(isEnable);
    m_stop->setVisible(!isEnable);
    if (isEnable)
        m_interval->loadSavedInterval();
}
