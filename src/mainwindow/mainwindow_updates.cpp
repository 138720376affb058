// Updates, the changelog, restarting, messages from later starts and a failing input
// hook.
#include "mainwindow/mainwindow.h"

#include "settings/settingsform.h"

#include "app/boundedsemaphore.h"
#include "app/globals.h"
#include "app/restarthandover.h"
#include "app/uimetrics.h"
#include "app/updatecontroller.h"
#include "browser/mainform.h"
#include "mainwindow/windowgeometry.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/timemanager.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHideEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace {
constexpr int hookRetries = 4;
// How much of a message from another instance reaches the log.
constexpr int loggedMessageBytes = 256;
const char forceHiddenStartKey[] = "forceHiddenStart";
// How long past the outbox's own deadline the end of a run waits at most.
constexpr int exitGuardMarginMs = 500;

// How the stop's delivery ended, as the end of the run reports it.
void logQuitDelivery(bool delivered)
{
    qInfo() << "MainWindow: quitting, the outbox" << (delivered ? "is empty" : "keeps the rest");
}

} // namespace

void MainWindow::setUpUpdates()
{
    m_changelogPath = QStringLiteral(":/assets/changelog");
    UpdateController *updates = Globals::instance()->updateController();
    connect(updates, &UpdateController::updateFound, this, &MainWindow::onUpdateFound);
    connect(updates, &UpdateController::updateNotFound, this, &MainWindow::onUpdateNotFound);
    connect(m_updateLabel, &ClickableLabel::clicked, this, &MainWindow::performUpdate);

    m_updateCheckTimer = new QTimer(this);
    m_updateCheckTimer->setObjectName(QStringLiteral("updateCheckTimer"));
    m_updateCheckTimer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_updateCheckTimer, &QTimer::timeout, this, &MainWindow::checkUpdate);
    m_updateCheckTimer->start(m_trayTimings.updateCheckMs);

    KeyMouseEventsTracker *tracker = KeyMouseEventsTracker::instance();
    connect(tracker, &KeyMouseEventsTracker::startFailed, this,
            &MainWindow::onKeyMouseTrackerFailed);
    // Retries are counted for one spell of failures; a run that started ends it.
    connect(tracker, &KeyMouseEventsTracker::hookStarted, this, [this] { m_hookFailures = 0; });
    tracker->startUiohookWorker();
}

void MainWindow::checkUpdate()
{
    m_updateAvailable = false;
    Globals::instance()->updateController()->checkUpdate();
}

void MainWindow::onUpdateFound(QVersionNumber version)
{
    m_updateAvailable = true;
    qDebug() << "update found" << version;
    if (m_settingsForm)
        m_settingsForm->setNewVersion(version);
    if (canAutoUpdate()) {
        performUpdate();
    } else {
        m_updateLabel->setText(tr("New version %1").arg(version.toString()));
        m_updateLabel->show();
    }
}

void MainWindow::onUpdateNotFound()
{
    m_updateLabel->clear();
    m_updateLabel->hide();
}

bool MainWindow::captureBusy() const
{
    return Globals::instance()->isRecording();
}

bool MainWindow::canAutoUpdate()
{
    const bool visible = isVisible();
    const bool timerActive = m_mainForm && m_mainForm->isTimerRunning();
    const bool failed = QSettings().value(QStringLiteral("updateFailed"), false).toBool();
    // An update ends the program: never in the middle of a capture recording.
    const bool busy = captureBusy();
    const bool can = !visible && !timerActive && !failed && !busy;
    qDebug().noquote()
        << QStringLiteral("MainWindow is %1, timer is %2, autoupdate %3, %4")
               .arg(visible ? QStringLiteral("visible") : QStringLiteral("hidden"),
                    timerActive ? QStringLiteral("active") : QStringLiteral("not active"),
                    failed ? QStringLiteral("has failed") : QStringLiteral("seems ok"),
                    can ? QStringLiteral("can autoupdate") : QStringLiteral("can't autoupdate"));
    if (busy)
        qDebug() << "a capture recording is running, the update waits";
    return can;
}

void MainWindow::performUpdate()
{
    const bool markHidden = !isVisible();
    if (markHidden)
        QSettings().setValue(QLatin1String(forceHiddenStartKey), true);
    m_updateLabel->clear();
    m_updateLabel->hide();
    startUpdate();
}

void MainWindow::startUpdate()
{
    qDebug() << "should update now...";
    UpdateController *updates = Globals::instance()->updateController();
    // When the helper did not start this run goes on: the next start is an ordinary one.
    if (!UpdateController::launchUpdater(updates->applicationDir()))
        QSettings().remove(QLatin1String(forceHiddenStartKey));
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (m_updateAvailable && !m_exiting && canAutoUpdate())
        performUpdate();
}

void MainWindow::showChangelog()
{
    // No capture overlay exists in this build that the changelog could cover.
    showChangelogWindow();
}

void MainWindow::showChangelogWindow()
{
    QFile file(m_changelogPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (bytes.isEmpty())
        return;
    qDebug() << "showing changelog...";
    QScreen *screen = screenForRect(geometry());
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);

    auto *backdrop = new QWidget(this, Qt::Dialog);
    backdrop->setObjectName(QStringLiteral("changelogBackdrop"));
    backdrop->setGeometry(area);
    backdrop->setAttribute(Qt::WA_DeleteOnClose);
    backdrop->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    backdrop->setStyleSheet(QStringLiteral("background-color: black;"));
    backdrop->setWindowOpacity(0.5);
    backdrop->installEventFilter(
        new MouseEventFilter(backdrop, QEvent::MouseButtonRelease, [backdrop](QMouseEvent *e) {
            if (e->button() != Qt::LeftButton)
                return false;
            backdrop->close();
            return true;
        }));

    auto *window = new QWidget(this, Qt::Dialog);
    window->setObjectName(QStringLiteral("changelogWindow"));
    window->setWindowIcon(QIcon(QStringLiteral(":/assets/images/logo_new.ico")));
    window->setWindowTitle(QStringLiteral("Tavo %1 Changelog").arg(Globals::appVersion()));
    window->setWindowFlags((windowFlags() | Qt::Dialog) &
                           ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const QSize size(uiMetric(700), uiMetric(600));
    window->resize(size);
    window->move(area.left() + area.width() / 2 - size.width() / 2,
                 area.top() + area.height() / 2 - size.height() / 2);
    auto *text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: black; background-color: white; }"));
    text->setPlainText(QString::fromUtf8(bytes));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);

    // Closing either closes both; the pointers guard against the second close.
    QPointer<QWidget> backdropGuard(backdrop);
    QPointer<QWidget> windowGuard(window);
    connect(backdrop, &QObject::destroyed, window, [windowGuard] {
        if (windowGuard)
            windowGuard->close();
    });
    connect(window, &QObject::destroyed, backdrop, [backdropGuard] {
        if (backdropGuard)
            backdropGuard->close();
    });

    backdrop->showFullScreen();
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::restartApp()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    const QString program =
        m_restartProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_restartProgram;
    Globals *globals = Globals::instance();
    // The new process knows from its environment that it replaces this one: the mark
    // is written only under the semaphore, and the wait for it stays short.
    BoundedSemaphore semaphore(QStringLiteral("TavoRestartSemaphore"), 1, QSystemSemaphore::Open);
    QElapsedTimer waited;
    waited.start();
    const bool acquired =
        semaphore.acquire(RestartHandOver::semaphoreBoundMs, RestartHandOver::semaphoreBoundMs) ==
        BoundedSemaphore::Acquired;
    if (acquired) {
        globals->setRestart(true);
        semaphore.release();
    } else {
        qInfo().noquote() << QStringLiteral("can't acquire restart semaphore after %1 ms (%2): "
                                            "restarting without the mark")
                                 .arg(waited.elapsed())
                                 .arg(semaphore.errorString());
    }
    QProcess successor;
    successor.setProgram(program);
    successor.setArguments(arguments);
    successor.setProcessEnvironment(
        RestartHandOver::successorEnvironment(QCoreApplication::applicationPid()));
    qint64 pid = 0;
    if (!successor.startDetached(&pid)) {
        qWarning().noquote() << "restart failed: could not start" << program;
        if (acquired &&
            semaphore.acquire(RestartHandOver::semaphoreBoundMs,
                              RestartHandOver::semaphoreBoundMs) == BoundedSemaphore::Acquired) {
            globals->setRestart(false);
            semaphore.release();
        }
        return;
    }
    qInfo() << "restarting: process" << pid << "replaces this one";
    qApp->quit();
}

// The message as one log line: printable ASCII as it is, other bytes escaped, cut short.
QString MainWindow::loggableMessage(const QByteArray &message)
{
    QString text;
    for (char c : message.left(loggedMessageBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    if (message.size() > loggedMessageBytes)
        text += QStringLiteral("... (%1 bytes)").arg(message.size());
    return text;
}

void MainWindow::onInstanceMessage(quint32, QByteArray message)
{
    qInfo().noquote() << "Received '" + loggableMessage(message) +
                             "' message from another instance";
    if (message == "uninstall") {
        Globals::instance()->setUninstall(true);
        qApp->quit();
    } else if (message == "quit") {
        qApp->quit();
    } else if (message == "raise") {
        onRaiseMainWindow();
    }
}

bool MainWindow::storeStopOnLostDisplay()
{
    return m_mainForm && m_mainForm->timeManager() &&
           m_mainForm->timeManager()->storeStopOnLostDisplay();
}

bool MainWindow::storeStopOnSystemEnd()
{
    if (!m_mainForm || !m_mainForm->isTimerRunning())
        return false;
    auto endStop = std::make_shared<EndStop>();
    m_endStop = endStop;
    // Stored before this returns; the answer comes later, if the process lives.
    m_mainForm->stopTimerAndDeliver([endStop](bool delivered) {
        logQuitDelivery(delivered);
        endStop->done = true;
        if (endStop->onDone)
            endStop->onDone();
    });
    qInfo() << "MainWindow: the running timer's stop is in the outbox";
    return true;
}

void MainWindow::finishTrackingBeforeExit()
{
    if (!m_mainForm)
        return;
    // A sign-out under way waits for its stop already: the end waits with it. So does
    // the stop stored when the system asked for the end.
    const bool signingOut = m_mainForm->isSigningOut();
    const std::shared_ptr<EndStop> endStop = m_endStop && !m_endStop->done ? m_endStop : nullptr;
    // An action that is out (a stop kept from the last run) gets its answer, or the next
    // start would send it again.
    ActionQueue *outbox =
        m_mainForm->timeManager() ? m_mainForm->timeManager()->actionQueue() : nullptr;
    const bool answerDue = outbox && outbox->isAwaitingReply();
    if (!signingOut && !endStop && !answerDue && !m_mainForm->isTimerRunning())
        return;
    m_exiting = true;
    hide();
    m_floatingPanel.hide();
    m_trayIcon->hide();
    bool finished = false;
    // The page may go before it answers (a 401 signs out meanwhile): the guard ends the
    // wait then. Quit requests no longer end anything here, so events are processed by
    // hand rather than in an event loop.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &guard, [&finished] {
        qInfo() << "MainWindow: quitting before the outbox answered; the outbox keeps the rest";
        finished = true;
    });
    guard.start(MainForm::outboxDeliveryMs + exitGuardMarginMs);
    if (signingOut) {
        qInfo() << "MainWindow: quitting while signing out";
        connect(m_mainForm, &MainForm::logout, &guard, [&finished] { finished = true; });
        connect(m_mainForm, &QObject::destroyed, &guard, [&finished] { finished = true; });
    } else if (m_mainForm->isTimerRunning()) {
        m_mainForm->stopTimerAndDeliver([&finished](bool delivered) {
            logQuitDelivery(delivered);
            finished = true;
        });
    } else if (endStop) {
        endStop->onDone = [&finished] { finished = true; };
        connect(m_mainForm, &QObject::destroyed, &guard, [&finished] { finished = true; });
    } else {
        qInfo() << "MainWindow: quitting while the outbox waits for an answer";
        connect(outbox, &ActionQueue::queueEmpty, &guard, [&finished] {
            logQuitDelivery(true);
            finished = true;
        });
        connect(m_mainForm, &QObject::destroyed, &guard, [&finished] { finished = true; });
    }
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (endStop)
        endStop->onDone = nullptr;
}

void MainWindow::onKeyMouseTrackerFailed(int status)
{
    const int earlier = m_hookFailures++;
    if (earlier < hookRetries) {
        qInfo() << "uiohookworker error" << status << ", retrying...";
        QTimer::singleShot(m_trayTimings.hookRetryMs, this,
                           [] { KeyMouseEventsTracker::instance()->startUiohookWorker(); });
        return;
    }
    qInfo() << "uiohookworker error" << status << ", showing dialog...";
    const QMessageBox::StandardButton answer = QMessageBox::critical(
        this, QStringLiteral("KeyMouseEvents Error"),
        tr("Error %1 occured. Please call to support").arg(status), QMessageBox::Retry);
    if (answer == QMessageBox::Retry)
        restartApp();
    else
        qApp->quit();
}
