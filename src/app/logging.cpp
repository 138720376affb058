#include "app/logging.h"

#include "app/appconfig.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxLogSize = 5242880;
constexpr std::size_t kMaxLogFiles = 3;

QString dataFolder()
{
    return AppConfig::dataDir();
}

spdlog::level::level_enum levelFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return spdlog::level::debug;
    case QtInfoMsg:
        return spdlog::level::info;
    case QtWarningMsg:
        return spdlog::level::warn;
    case QtCriticalMsg:
        return spdlog::level::err;
    case QtFatalMsg:
        return spdlog::level::critical;
    }
    return spdlog::level::debug;
}

// Log files are private to the user (0600) and never leak into child processes.
spdlog::file_event_handlers privateFileHandlers()
{
    spdlog::file_event_handlers handlers;
    handlers.before_open = [](const spdlog::filename_t &name) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    };
    handlers.after_open = [](const spdlog::filename_t &, std::FILE *file) {
        const int fd = ::fileno(file);
        ::fchmod(fd, 0600);
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    };
    return handlers;
}

// The logger the message handler writes to. Held for the whole life of the process and
// never released: when something calls exit() (Qt's X plug-in does when its server goes
// away), static objects are destroyed, the logging library's registry among them, while
// other threads and later destructors may still log.
std::shared_ptr<spdlog::logger> &keptLogger()
{
    static auto *kept = new std::shared_ptr<spdlog::logger>();
    return *kept;
}

std::atomic<spdlog::logger *> s_logger{nullptr};

struct HeldMessage
{
    QtMsgType type;
    QString text;
};

// Start-up runs on one thread before the log opens.
QList<HeldMessage> &heldMessages()
{
    static auto *held = new QList<HeldMessage>();
    return *held;
}

} // namespace

QString logFilePath()
{
    return QStringLiteral("%1/logs%2.txt").arg(dataFolder(), QString());
}

void initLogging()
{
    const QString folder = dataFolder();
    if (!AppConfig::ensureDataDir())
        qDebug().nospace() << folder << " isn't created;";

    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            logFilePath().toUtf8().toStdString(), kMaxLogSize, kMaxLogFiles, false,
            privateFileHandlers());
        auto logger = std::make_shared<spdlog::logger>("log", std::move(sink));
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::debug);
        spdlog::set_default_logger(logger);
        s_logger = logger.get();
        keptLogger() = std::move(logger);
        qInstallMessageHandler(qtMessageHandler);
        for (const HeldMessage &m : qAsConst(heldMessages()))
            qtMessageHandler(m.type, QMessageLogContext(), m.text);
        heldMessages().clear();
    } catch (const spdlog::spdlog_ex &e) {
        qWarning().nospace() << "Log initialization failed: " << e.what();
    }
}

void holdForLog(QtMsgType type, const QString &message)
{
    if (s_logger.load())
        qtMessageHandler(type, QMessageLogContext(), message);
    else
        heldMessages().append({type, message});
}

void logStartUp(QtMsgType type, const QString &message)
{
    const bool open = s_logger.load() != nullptr;
    qt_message_output(type, QMessageLogContext(), message);
    if (!open)
        holdForLog(type, message);
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    spdlog::logger *logger = s_logger.load();
    if (!logger)
        return;
    const QByteArray text = message.toUtf8();
    // The text is passed as a plain string view, never as a format string.
    logger->log(levelFor(type), spdlog::string_view_t(text.constData(), text.size()));
}

void flushLogging()
{
    if (spdlog::logger *logger = s_logger.load())
        logger->flush();
}

void shutdownLogging()
{
    qInstallMessageHandler(nullptr);
    flushLogging();
}
