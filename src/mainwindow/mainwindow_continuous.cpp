// The continuous recording run by the main window (start, stop, save, restart on screen
// changes) and the screen log.
#include "mainwindow/mainwindow.h"

#include "app/appconfig.h"
#include "app/globals.h"
#include "app/privatefiles.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "app/waylandcapture.h"
#include "capture_frame/selectframe.h"
#include "recording/continuosrecorder.h"
#include "recording/continuoussavename.h"
#include "recording/fileplacement.h"
#include "settings/settings.h"
#include "widgets/infodialog.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int continuousResumeMs = 1000;
const char tempRecordingName[] = "continious_tmp.mp4";
// A recording that could not be copied waits here, in the data folder, until the next
// one that cannot be copied replaces it; a new recording never writes to it.
const char keptFolderName[] = "kept-recordings";
const char keptRecordingName[] = "continuous_kept.mp4";
} // namespace

void MainWindow::setUpContinuousRecording()
{
    Globals *globals = Globals::instance();
    m_regionChooser = [](QRect *region) -> QObject * {
        QPointer<SelectFrame> frame = new SelectFrame(region, nullptr);
        frame->instantRecord();
        return frame.data();
    };
    TrayActions *actions = globals->trayActions();
    connect(globals->settings(), &Settings::allowContinuousRecordChanged, this,
            &MainWindow::onAllowContinuousRecordChanged);
    connect(actions->saveLastScreenRecording(), &QAction::triggered, this, [this] {
        // Hidden while the setting is off; a stale click must not start a recorder.
        if (Globals::instance()->settings()->allowContinuousRecord())
            onContinuousRecord(ContinuousSave);
    });
    connect(globals, &Globals::pipewireClosed, this, [this] {
        if (!Globals::instance()->isWayland())
            return;
        qDebug() << "Globals::pipewireClosed";
        if (!Globals::instance()->isContinuousRecording())
            onContinuousRecord(ContinuousResume);
    });
}

ContinuosRecorder *MainWindow::runningContinuousRecorder() const
{
    return m_runningRecorder.data();
}

void MainWindow::onAllowContinuousRecordChanged()
{
    Globals *globals = Globals::instance();
    if (globals->isContinuousRecording())
        return;
    globals->setContinuousRecording(true);
    const bool on = globals->settings()->allowContinuousRecord();
    TrayActions *actions = globals->trayActions();
    actions->saveLastScreenRecording()->setVisible(on);
    if (on) {
        onContinuousRecord(ContinuousStart);
        actions->continuousRecording()->setText(tr("Stop continuous recording"));
    } else {
        onContinuousRecord(ContinuousStop);
        actions->continuousRecording()->setText(tr("Start continuous recording"));
    }
    // Nothing under way (nothing to stop, a start that failed at once): the switch is free.
    if (!m_continuousBusy)
        globals->setContinuousRecording(false);
}

QString MainWindow::continuousTempPath()
{
    if (m_tempRecordingPath.isEmpty()) {
        const QString dir =
            m_privateDirSource ? m_privateDirSource() : PrivateFiles::processTempDir();
        if (!dir.isEmpty())
            m_tempRecordingPath = QDir(dir).filePath(QLatin1String(tempRecordingName));
    }
    return m_tempRecordingPath;
}

void MainWindow::onContinuousRecord(int action)
{
    if (m_continuousBusy)
        return;
    if (action == ContinuousResume) {
        if (!m_waylandRestartPending)
            return;
        m_waylandRestartPending = false;
        // Switched off meanwhile: the closed session starts nothing.
        if (!Globals::instance()->settings()->allowContinuousRecord())
            return;
        action = ContinuousStart;
    }
    qDebug() << "MainWindow::onContinuousRecord";
    Globals *globals = Globals::instance();
    if (ContinuosRecorder *recorder = m_runningRecorder.data()) {
        if (action == ContinuousSave) {
            m_continuousBusy = true;
            if (recorder->saveBufferedVideo()) {
                m_saveOnStop = true;
                recorder->stop();
            } else {
                qInfo() << "Continuous recording: nothing buffered to save yet";
                m_continuousBusy = false;
            }
        } else if (action == ContinuousStop) {
            m_continuousBusy = true;
            m_restartAfterStop = false;
            m_saveOnStop = false;
            globals->setContinuousRecording(true);
            recorder->deleteLater();
            m_askContinuousRegion = true;
        }
        return;
    }
    if (action == ContinuousStop)
        return;
    m_continuousBusy = true;
    globals->watchDesktopWidget();
    globals->setContinuousRecording(true);
    m_regionChoice =
        m_askContinuousRegion && m_regionChooser ? m_regionChooser(&m_continuousRegion) : nullptr;
    // Accepted or left with Esc: the recording starts when the selector is gone.
    if (m_regionChoice)
        connect(m_regionChoice.data(), &QObject::destroyed, this,
                &MainWindow::startContinuousRecorder);
    else
        startContinuousRecorder();
}

void MainWindow::startContinuousRecorder()
{
    Globals *globals = Globals::instance();
    const QString tempPath = continuousTempPath();
    m_askContinuousRegion = false;
    if (tempPath.isEmpty()) {
        qWarning() << "Continuous recording: the private folder cannot be made";
        m_continuousBusy = false;
        globals->setContinuousRecording(false);
        showContinuousMessage(tr("Error starting continuous record:\n ") +
                              tr("the private folder for the recording cannot be made"));
        return;
    }
    ContinuosRecorder *recorder = globals->continuousRecorder();
    if (!recorder) {
        m_continuousBusy = false;
        globals->setContinuousRecording(false);
        return;
    }
    m_runningRecorder = recorder;
    m_continuousStartGeometry = availableDesktopGeometry();
    m_continuousEndReason.clear();
    m_runConnections.clear();
    m_runConnections << connect(this, &MainWindow::virtualScreenGeometryChanged, recorder,
                                [this] { onContinuousGeometryChanged(); });
    m_runConnections << connect(recorder, &ContinuosRecorder::restart, recorder,
                                [this] { onContinuousRestartRequested(); });
    m_runConnections << connect(recorder, &ContinuosRecorder::recordStarted, recorder, [this] {
        m_continuousBusy = false;
        Globals::instance()->setContinuousRecording(false);
    });
    connect(recorder, &ContinuosRecorder::interrupted, this,
            [this](const QString &reason) { m_continuousEndReason = reason; });
    // A recorder records once: when it has ended, for whatever reason, it goes.
    connect(recorder, &ContinuosRecorder::finished, recorder, &QObject::deleteLater);
    connect(recorder, &QObject::destroyed, this, &MainWindow::onContinuousRecorderDestroyed);

    int error = 0;
    const bool started = recorder->start(tempPath, &error, m_continuousRegion, devicePixelRatioF());
    if (started)
        return;
    qWarning() << "Continuous recording: the recorder did not start, code" << error;
    m_continuousBusy = true;
    globals->setContinuousRecording(true);
    recorder->deleteLater();
    const QString reason = error != 0 ? ContinuosRecorder::averrorToString(error)
                                      : tr("the screen input cannot be opened");
    showContinuousMessage(tr("Error starting continuous record:\n ") + reason);
}

void MainWindow::onContinuousGeometryChanged()
{
    const QRect now = availableDesktopGeometry();
    qDebug() << "MainWindow::virtualScreenGeometryChanged onContinuousRecord" << now
             << m_restartAfterStop;
    ContinuosRecorder *recorder = m_runningRecorder.data();
    if (now == m_continuousStartGeometry || m_restartAfterStop || !recorder)
        return;
    Globals *globals = Globals::instance();
    m_continuousBusy = true;
    if (globals->isWayland()) {
        m_waylandRestartPending = true;
        if (globals->isRecording()) {
            // The capture recording ends first; its end lets the recorder go.
            QPointer<ContinuosRecorder> watched(recorder);
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(globals, &Globals::recordingStopped, this, [this, watched, once] {
                disconnect(*once);
                m_restartAfterStop = false;
                m_saveOnStop = false;
                Globals::instance()->setContinuousRecording(true);
                if (watched)
                    watched->deleteLater();
            });
            globals->trayActions()->captureVideo()->trigger();
        } else {
            globals->setContinuousRecording(true);
            recorder->deleteLater();
        }
        return;
    }
    m_restartAfterStop = true;
    globals->setContinuousRecording(true);
    if (globals->isRecording())
        globals->trayActions()->captureVideo()->trigger();
    recorder->deleteLater();
}

void MainWindow::onContinuousRestartRequested()
{
    ContinuosRecorder *recorder = m_runningRecorder.data();
    if (availableDesktopGeometry() == m_continuousStartGeometry || m_restartAfterStop || !recorder)
        return;
    m_continuousBusy = true;
    m_restartAfterStop = true;
    Globals::instance()->setContinuousRecording(true);
    recorder->deleteLater();
}

void MainWindow::endContinuousRecordingWithWindow()
{
    // The selector writes into this window: it goes first, starting nothing.
    if (QObject *choice = m_regionChoice.data()) {
        disconnect(choice, nullptr, this, nullptr);
        delete choice;
    }
    Globals *globals = Globals::instance();
    globals->deleteContinuousRecorder();
    globals->setContinuousRecording(false);
}

void MainWindow::onContinuousRecorderDestroyed()
{
    if (m_destroying)
        return;
    Globals *globals = Globals::instance();
    globals->setContinuousRecording(true);
    qDebug() << "~ContinuosRecorder::destroyed";
    for (const QMetaObject::Connection &connection : qAsConst(m_runConnections))
        disconnect(connection);
    m_runConnections.clear();
    m_runningRecorder = nullptr;

    if (m_saveOnStop) {
        m_saveOnStop = false;
        copyContinuousRecording();
        return;
    }
    if (m_restartAfterStop) {
        m_restartAfterStop = false;
        QFile::remove(m_tempRecordingPath);
        m_continuousBusy = false;
        restartContinuousLater();
        return;
    }
    QFile::remove(m_tempRecordingPath);
    m_continuousBusy = false;
    globals->setContinuousRecording(false);
    if (m_waylandRestartPending) {
        // The session was made for the old screens: it ends, and its end starts the next
        // recorder on a new one.
        if (globals->hasWaylandCapture())
            globals->waylandCapture(0)->end();
        else
            QTimer::singleShot(0, this, [this] { onContinuousRecord(ContinuousResume); });
        return;
    }
    if (!m_continuousEndReason.isEmpty()) {
        const QString reason = m_continuousEndReason;
        m_continuousEndReason.clear();
        endContinuousRecording(tr("Continuous recording stopped:\n") + reason);
    }
}

void MainWindow::copyContinuousRecording()
{
    Globals *globals = Globals::instance();
    dumpMp4Atoms(m_tempRecordingPath);
    const QString folder = globals->settings()->recordingDir();
    // A folder removed meanwhile is made again; one that cannot be made fails the copy.
    const bool folderReady = !folder.isEmpty() && QDir().mkpath(folder);
    const QString target = continuousSavePath(folder, QDateTime::currentDateTime());
    if (folderReady && QFile::copy(m_tempRecordingPath, target)) {
        qInfo() << "Continuous recording saved to" << target;
        QFile::remove(m_tempRecordingPath);
        m_continuousBusy = false;
        emit globals->screenGalleryUpdate(false);
        restartContinuousLater();
        return;
    }
    // The stretch the user asked for is kept where neither the next recording nor the end
    // of the program reaches it.
    qWarning() << "Continuous recording: cannot copy" << m_tempRecordingPath << "to" << target;
    QString why;
    const QString kept = keepContinuousRecording(&why);
    m_continuousBusy = false;
    globals->setContinuousRecording(false);
    if (kept.isEmpty())
        endContinuousRecording(tr("No access to folder:\n") + folder +
                               tr("\nThe recording could not be kept:\n") + why);
    else
        endContinuousRecording(tr("No access to folder:\n") + folder +
                               tr("\nThe recording is kept in:\n") + kept);
}

QString MainWindow::keepContinuousRecording(QString *why)
{
    const QString data = AppConfig::dataDir();
    const QString folder = data.isEmpty() ? QString() : QDir(data).filePath(keptFolderName);
    if (folder.isEmpty() || !PrivateFiles::ensureDir(folder)) {
        *why = tr("the folder %1 cannot be made").arg(folder);
        qWarning().noquote() << "Continuous recording: cannot keep the recording:" << *why;
        return QString();
    }
    const QString kept = QDir(folder).filePath(keptRecordingName);
    // Moved when both lie on one file system, else copied into a new file renamed over the
    // last kept one: that one is replaced only by a complete copy.
    if (!FilePlacement::replace(m_tempRecordingPath, kept, why)) {
        if (!FilePlacement::copyOver(m_tempRecordingPath, kept, why)) {
            qWarning().noquote() << "Continuous recording: cannot keep the recording:" << *why;
            return QString();
        }
        QFile::remove(m_tempRecordingPath);
    }
    QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
    qInfo().noquote() << "Continuous recording kept in" << kept;
    return kept;
}

void MainWindow::restartContinuousLater()
{
    QTimer::singleShot(continuousResumeMs, this, [this] {
        Globals *globals = Globals::instance();
        globals->setContinuousRecording(false);
        if (!m_runningRecorder && globals->settings()->allowContinuousRecord())
            onContinuousRecord(ContinuousSave);
    });
}

void MainWindow::endContinuousRecording(const QString &message)
{
    qWarning().noquote() << "Continuous recording ended:" << message;
    showContinuousMessage(message);
    // The switch follows: the tray offers to start again.
    Globals::instance()->settings()->setAllowContinuousRecord(false);
}

void MainWindow::showContinuousMessage(const QString &text)
{
    auto *dialog = new InfoDialog(this);
    dialog->setObjectName(QStringLiteral("continuousRecordingMessage"));
    dialog->setText(text);
    dialog->show();
}

void MainWindow::logScreens()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) {
        qInfo() << "primary screen geometry:" << primary->geometry()
                << "available virtual geometry:" << primary->availableVirtualGeometry()
                << "orientation" << primary->orientation() << "physical size"
                << primary->physicalSize() << "dpr" << primary->devicePixelRatio()
                << "available geometry:" << primary->availableGeometry()
                << "virtual geometry:" << primary->virtualGeometry();
    }
    if (m_screensWatched)
        return;
    m_screensWatched = true;
    // Screens added later are not watched.
    connect(qApp, &QGuiApplication::screenAdded, this, [](QScreen *) {});
    connect(qApp, &QGuiApplication::screenRemoved, this, [](QScreen *) {});
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        watchScreen(screens.at(i), i);
}

void MainWindow::watchScreen(QScreen *screen, int i)
{
    qInfo() << "screen" << i << "(" << screen << ")" << screen->geometry()
            << "virtual:" << screen->virtualGeometry() << "available" << screen->availableGeometry()
            << "orientation" << screen->orientation() << "physical size"
            << screenPhysicalSizeAt(screen->geometry().topLeft()) << "dpr"
            << screen->devicePixelRatio() << "phys dpi" << screen->physicalDotsPerInchX()
            << "log dpi" << screen->logicalDotsPerInchX() << "os ui scaling"
            << screenScaleFactor(screen);
    screen->setOrientationUpdateMask(Qt::PortraitOrientation | Qt::LandscapeOrientation |
                                     Qt::InvertedPortraitOrientation |
                                     Qt::InvertedLandscapeOrientation);
    connect(screen, &QScreen::orientationChanged, this, [screen, i](Qt::ScreenOrientation o) {
        qInfo() << "screen" << i << "(" << screen << ")"
                << "orientation changed" << screen->geometry() << o
                << "virtual geometry:" << screen->virtualGeometry()
                << "available geometry:" << screen->availableGeometry();
    });
    connect(screen, &QScreen::geometryChanged, this, [screen, i](const QRect &geometry) {
        qInfo() << "screen" << i << "(" << screen << ")"
                << "geometry changed" << geometry << screen->orientation()
                << "virtual geometry:" << screen->virtualGeometry()
                << "available geometry:" << screen->availableGeometry();
    });
    connect(screen, &QScreen::virtualGeometryChanged, this, [this, screen, i](const QRect &v) {
        qInfo() << "screen" << i << "(" << screen << ")"
                << "virtual geometry changed" << screen->geometry() << screen->orientation()
                << "virtual geometry:" << v << "available geometry:" << screen->availableGeometry();
        emit virtualScreenGeometryChanged();
    });
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, [screen, i](qreal dpi) {
        qInfo() << "screen" << i << "(" << screen << ")"
                << "logicalDotsPerInchChanged changed" << screen->geometry()
                << screen->orientation() << "dpi" << dpi;
    });
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, [screen, i](qreal dpi) {
        qInfo() << "screen" << i << "(" << screen << ")"
                << "physicalDotsPerInchChanged changed" << screen->geometry()
                << screen->orientation() << "dpi" << dpi;
    });
    connect(screen, &QScreen::physicalSizeChanged, this, [screen, i](const QSizeF &size) {
        qInfo() << "screen" << i << "(" << screen << ")"
                << "physicalSizeChanged changed" << screen->geometry() << screen->orientation()
                << "physical size" << size;
    });
}
