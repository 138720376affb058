#pragma once

#include <QString>
#include <QtGlobal>

// The rotating log file "logs.txt" in the application data folder. Every Qt message
// (qDebug, qInfo, qWarning, qCritical, qFatal) becomes one record of the logger "log".

// Opens the log and installs qtMessageHandler. Never throws: on failure it warns
// through Qt's default output and the program goes on without a log file.
void initLogging();

// Keeps a message from before the log opened; initLogging writes the kept ones first.
// Once the log is open it is written at once.
void holdForLog(QtMsgType type, const QString &message);

// A message of the start-up that the log must have too: through Qt's message functions as
// any other (standard error before the log opens), and kept for the log until it opens.
void logStartUp(QtMsgType type, const QString &message);

// Qt message handler writing the message text, alone, to the default logger.
void qtMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Flushes every sink of the logger, so the log files on disk are complete. A failure goes
// to the logging library's error handler.
void flushLogging();

// Restores Qt's default message handler and flushes the log; for the end of a run.
void shutdownLogging();

// The log file's path ("%1/logs%2.txt" in the data folder).
QString logFilePath();
