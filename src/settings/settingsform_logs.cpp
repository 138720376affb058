// The settings window's log viewer and log report.
#include "settings/settingsform.h"

#include "ui_settingsform.h"

#include "api/enqueueapirequest.h"
#include "api/logsendapi.h"
#include "app/appconfig.h"
#include "app/globals.h"
#include "app/logging.h"
#include "app/sendlogdialog.h"
#include "model/user.h"
#include "settings/logarchive.h"
#include "settings/options.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int viewerHalfWidth = 450;
constexpr int viewerHalfHeight = 250;

// The screen under the window's centre, else under its top-left corner, else the primary.
QScreen *screenOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    if (QScreen *screen = QGuiApplication::screenAt(frame.center()))
        return screen;
    if (QScreen *screen = QGuiApplication::screenAt(frame.topLeft()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

void SettingsForm::setUpLogReport()
{
    m_delayRunner = [](int ms, QObject *context, std::function<void()> fn) {
        QTimer::singleShot(ms, context, std::move(fn));
    };
    m_sendLogDialog = new SendLogDialog(this);
    connect(m_sendLogDialog, &SendLogDialog::sendLogs, this, &SettingsForm::sendLogs);
    connect(m_ui->sendLogsButton, &QPushButton::clicked, this, &SettingsForm::sendLogDialog);
    connect(m_ui->showLogsPushButton, &QPushButton::clicked, this,
            [this] { showLogs(QStringLiteral("logs.txt"), QStringLiteral("Tavo Logs")); });
    connect(m_ui->showUpdateLogs, &QPushButton::clicked, this, [this] {
        showLogs(QStringLiteral("logs-updater.txt"), QStringLiteral("Tavo Update Logs"));
    });
}

void SettingsForm::showLogs(QString logFilename, QString windowTitle)
{
    QFile file(AppConfig::dataDir() + QLatin1Char('/') + logFilename);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray content = file.readAll();
    if (content.isEmpty())
        return;
    const int nul = content.indexOf('\0');
    if (nul >= 0)
        content.truncate(nul);

    auto *viewer = new QWidget;
    viewer->setWindowIcon(QIcon(QStringLiteral(":/assets/images/logo_new.ico")));
    viewer->setWindowTitle(windowTitle);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    const QRect area = screenOf(window())->geometry();
    const QPoint c(area.left() + area.width() / 2, area.top() + area.height() / 2);
    viewer->setGeometry(QRect(QPoint(c.x() - viewerHalfWidth, c.y() - viewerHalfHeight),
                              QPoint(c.x() + viewerHalfWidth - 1, c.y() + viewerHalfHeight - 1)));

    auto *layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QPlainTextEdit(viewer);
    text->setReadOnly(true);
    text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: black; background-color: white; }"));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(QString::fromUtf8(content));
    layout->addWidget(text);

    viewer->show();
    viewer->setWindowState(viewer->windowState() | Qt::WindowActive);
    viewer->raise();
    viewer->activateWindow();
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
}

void SettingsForm::sendLogDialog()
{
    m_sendLogDialog->clear();
    m_sendLogDialog->show();
}

void SettingsForm::sendLogs()
{
    // One report at a time: while one is on its way, or just sent, nothing more goes.
    if (m_logSendApi || !m_ui->sendLogsButton->isEnabledTo(this)) {
        m_sendLogDialog->takeDescriptionFlag();
        return;
    }
    m_ui->sendLogsButton->setEnabled(false);
    flushLogging();

    const int report = ++m_logReport;
    auto *api = new LogSendAPI;
    m_logSendApi = api;
    connect(api, &BaseAPI::finished, this, [this, report, api] { onLogsSent(report, api); });
    connect(api, &BaseAPI::error, this,
            [this, report](BaseAPI *failed) { onLogsSendFailed(report, failed); });
    // A 401 ends the report as well; the framework signs the user out besides.
    connect(api, &BaseAPI::authenticationError, this,
            [this, report, api] { onLogsRefused(report, api); });

    qInfo() << "Logs sending";
    showLogStatus(tr("Sending logs..."));
    const QString baseName = Globals::instance()->options()->user()->email();
    enqueueApiRequest(api, zipLogs(), baseName);
}

QByteArray SettingsForm::zipLogs()
{
    const QString folder = AppConfig::dataDir();
    QStringList names = LogArchive::logFileNames();
    if (m_sendLogDialog->takeDescriptionFlag() &&
        LogArchive::writeDescription(folder, m_sendLogDialog->description()))
        names << LogArchive::descriptionFileName();
    return LogArchive::zip(folder, names);
}

void SettingsForm::afterLogResult(int report, QObject *context, std::function<void()> fn)
{
    m_delayRunner(logResultMs, context, [this, report, fn = std::move(fn)] {
        if (report == m_logReport)
            fn();
    });
}

// The status sits below the report's button: the page scrolls to it when it changes.
void SettingsForm::showLogStatus(const QString &text)
{
    m_ui->sendLogsStatus->setText(text);
    m_ui->scrollArea->ensureWidgetVisible(m_ui->sendLogsStatus);
}

void SettingsForm::releaseLogSendApi(BaseAPI *api)
{
    if (m_logSendApi.data() == api)
        m_logSendApi = nullptr;
    api->deleteLater();
}

void SettingsForm::onLogsSent(int report, LogSendAPI *api)
{
    qInfo() << "Logs successfully sent";
    showLogStatus(tr("Logs sent!"));
    QLabel *status = m_ui->sendLogsStatus;
    afterLogResult(report, status, [status] { status->clear(); });
    releaseLogSendApi(api);
    QPushButton *button = m_ui->sendLogsButton;
    afterLogResult(report, this, [button] { button->setEnabled(true); });
}

void SettingsForm::onLogsSendFailed(int report, BaseAPI *api)
{
    qInfo() << "Logs sending failed error code:" << QNetworkReply::NetworkError(api->networkError())
            << "status code:" << api->statusCode() << api->errorMessage();
    showLogStatus(tr("Network error: %1").arg(api->errorMessage()));
    QLabel *status = m_ui->sendLogsStatus;
    afterLogResult(report, status, [status] { status->clear(); });
    releaseLogSendApi(api);
    m_ui->sendLogsButton->setEnabled(true);
}

void SettingsForm::onLogsRefused(int report, LogSendAPI *api)
{
    qInfo() << "Logs sending failed status code:" << api->statusCode();
    if (report == m_logReport)
        m_ui->sendLogsStatus->clear();
    releaseLogSendApi(api);
    m_ui->sendLogsButton->setEnabled(true);
}
