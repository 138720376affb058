// The continuous recorder held by Globals.

#include "app/globals.h"
#include "recording/continuosrecorder.h"

#include <QApplication>
#include <QDesktopWidget>

ContinuosRecorder *Globals::continuousRecorder()
{
    if (m_continuousRecorder)
        return static_cast<ContinuosRecorder *>(m_continuousRecorder.data());
    if (m_closing)
        return nullptr;
    auto *recorder = new ContinuosRecorder(nullptr);
    m_continuousRecorder = recorder;
    return recorder;
}

void Globals::deleteContinuousRecorder()
{
    QObject *recorder = m_continuousRecorder.data();
    m_continuousRecorder = nullptr;
    delete recorder;
}

void Globals::watchDesktopWidget()
{
    QWidget *desktop = QApplication::desktop();
    m_desktopWinId = desktop ? quintptr(desktop->winId()) : 0;
}
