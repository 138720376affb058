#include "app/trayactions.h"

#include "app/constants.h"

#include <QAction>
#include <QObject>

TrayActions::TrayActions()
    : m_showMainWindow(new QAction(QObject::tr("Show main window"))),
      m_startStop(new QAction(startTrackingText)), m_makeScreenshot(new QAction()),
      m_captureVideo(new QAction()),
      m_saveLastScreenRecording(new QAction(QObject::tr("Save last screen recording"))),
      m_continuousRecording(new QAction(QObject::tr("Start continuous recording"))),
      m_quit(new QAction(QObject::tr("&Quit"))), m_logout(new QAction(QObject::tr("Logout")))
{
    setScreenshotShortcutText(QString());
    setVideoShortcutText(QString());
}

TrayActions::~TrayActions()
{
    delete m_showMainWindow;
    delete m_startStop;
    delete m_makeScreenshot;
    delete m_captureVideo;
    delete m_saveLastScreenRecording;
    delete m_continuousRecording;
    delete m_quit;
    delete m_logout;
}

void TrayActions::setShowMainWindowShortcutText(const QString &text)
{
    m_showMainWindow->setText(QObject::tr("Show main window %1").arg(text));
}

void TrayActions::setStartStopShortcutText(const QString &text)
{
    m_startStop->setText(QObject::tr("Start/Stop %1").arg(text));
}

void TrayActions::setScreenshotShortcutText(const QString &text)
{
    m_makeScreenshot->setText(QObject::tr("Make screenshot %1").arg(text));
}

void TrayActions::setVideoShortcutText(const QString &text)
{
    m_captureVideo->setText(QObject::tr("Capture video %1").arg(text));
}
