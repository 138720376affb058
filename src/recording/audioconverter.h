#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Turns a voice recording into an Ogg file with Opus sound by running the `ffmpeg`
// program beside the executable. The program writes a new file, which takes the output's
// place only after exit code 0; a failed run, or a program that does not start, hands over
// the unconverted recording unchanged.
class AudioConverter : public QObject
{
    Q_OBJECT
public:
    explicit AudioConverter(QObject *parent = nullptr);
    ~AudioConverter() override;

    // A PCM recording to Ogg with Opus sound; with lengthMs at 0 or more the output holds
    // that much of the recording at most.
    bool startConverting(const QString &input, qint64 lengthMs = -1);
    // An Opus recording's sound copied unchanged into an Ogg container, cut as above.
    bool startContainerConverting(const QString &input, qint64 lengthMs = -1);

    bool isRunning() const { return m_process->state() != QProcess::NotRunning; }
    // The program run; "ffmpeg" in the application's folder unless a test sets another.
    QString program() const;
    void setProgram(const QString &path) { m_program = path; }
    // "%1/%2.ogg": the input's folder and its name without the last extension.
    static QString outputFor(const QString &input);

signals:
    void finished(const QString &filename);

private:
    bool start(const QString &input, bool removeInput, QStringList codecArguments, qint64 lengthMs,
               const char *what);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onOutput();

    QProcess *m_process = nullptr;
    QString m_input;
    QString m_output;
    bool m_removeInput = false;
    // What the program writes; it becomes m_output after a successful run.
    QString m_work;
    QString m_program;
};
