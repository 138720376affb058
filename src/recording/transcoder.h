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
// ffmpeg writes into a new file of its own in the target's folder. Only a run that ends
// normally with exit code 0 and leaves the asked stretch of video there counts: that file
// is then renamed over the target (over the source when trimming in place) and the
// gallery is told. Any other end removes that file alone and tells the user; no file the
// trim did not make is written or removed. A target that did not exist when the trim
// began is never written over: a file that took its name meanwhile stays.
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
    // The length of the file's video stream in ms; -1 when it holds no video frame.
    static qint64 videoDurationMs(const QString &path);
    // What the names of the files ffmpeg writes begin with (FilePlacement::createTemporary).
    static QString temporaryPrefix() { return QStringLiteral("trim"); }
    // Percent (1..99) read from a chunk of the program's output; 0 when it holds none.
    static int progressPercent(const QByteArray &chunk, qint64 divisor);

    // Where the trim goes: the target with ".mp4", or the source when trimming in place.
    QString outputPath() const { return m_output; }
    // The file ffmpeg writes; empty once placed or removed.
    QString temporaryPath() const { return m_temporary; }

private:
    void onOutput(QProcess::ProcessChannel channel);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void fail(const QString &title, const QString &text);
    // Renames the written file to the output; false with the text for the user.
    bool place(QString *why);
    void removeTemporary();
    static QString keptText();

    QPointer<QProcess> m_process;
    QPointer<WaitSaved> m_window;
    QString m_output;
    QString m_temporary;
    bool m_inPlace = false;
    // The output existed when the trim began: the user chose to replace it.
    bool m_replaces = false;
    qint64 m_divisor = 1;
    qint64 m_askedMs = 0;
};
