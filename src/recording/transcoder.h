#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class WaitSaved;

// Cuts the stretch between two positions out of a video into an MP4 file by running the
// `ffmpeg` program beside the executable, with a progress window centred on a point. The
// object runs on its own and deletes itself when the program has ended or not started.
//
// Trimming in place moves the source aside to "<base>_trim<rest>" first. Only a run that
// ends normally with exit code 0 and leaves a non-empty output counts: then the gallery
// is told and the moved-aside source removed. Any other end removes the partial output,
// moves the source back under its name and tells the user.
class Transcoder : public QObject
{
    Q_OBJECT
public:
    // program: the ffmpeg to run; empty means "ffmpeg" in the application's folder.
    Transcoder(const QString &source, const QString &target, qint64 startMs, qint64 endMs,
               const QPoint &centre, QObject *parent = nullptr, const QString &program = QString());
    ~Transcoder() override;

    // The 32 arguments of a trim.
    static QStringList arguments(const QString &input, qint64 startMs, qint64 endMs,
                                 const QString &output);
    // "hh:mm:ss.zzz" of a position (wraps after 24 hours).
    static QString positionText(qint64 ms);
    // "<folder>/<base>_trim<rest of the name>".
    static QString movedAsidePath(const QString &source);
    // Percent (1..99) read from a chunk of the program's output; 0 when it holds none.
    static int progressPercent(const QByteArray &chunk, qint64 divisor);

    QString outputPath() const { return m_output; }

private:
    void onOutput(QProcess::ProcessChannel channel);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void fail(const QString &title, const QString &text);
    static QString keptText();

    QPointer<QProcess> m_process;
    QPointer<WaitSaved> m_window;
    QString m_output;
    // The source moved aside for an in-place trim; empty when it was not moved.
    QString m_movedAside;
    QString m_source;
    qint64 m_divisor = 1;
};
