#pragma once

// Picture and sound in step: a white square flashes and a 50-ms 1 kHz beep plays,
// together, once a second. The beep goes into a null sink of the test's own, whose monitor
// a recording takes as its microphone. The helpers below find each flash and each beep
// again in a written file.
#include "mediaprobe.h"
#include "processrunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace flashbeep {

constexpr int sampleRate = 44100;
// Long enough that a frame of a loaded machine's recording (gaps of 300 ms and more were
// seen on 2 cores with one busy) still shows each flash; its onset is what is timed.
constexpr int flashMs = 400;
constexpr int beepMs = 50;
constexpr int beepHz = 1000;

// The beep as a mono 16-bit WAV file, for the sound server's sample cache.
inline bool writeBeepWav(const QString &path)
{
    const int samples = sampleRate * beepMs / 1000;
    QByteArray pcm;
    for (int n = 0; n < samples; ++n) {
        const auto value = qint16(12000 * std::sin(2 * M_PI * beepHz * double(n) / sampleRate));
        pcm.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    }
    const auto le32 = [](quint32 v) {
        return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff) + char((v >> 16) & 0xff) +
               char((v >> 24) & 0xff);
    };
    const auto le16 = [](quint16 v) {
        return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff);
    };
    const QByteArray wav = "RIFF" + le32(quint32(36 + pcm.size())) + "WAVEfmt " + le32(16) +
                           le16(1) + le16(1) + le32(sampleRate) + le32(sampleRate * 2) + le16(2) +
                           le16(16) + "data" + le32(quint32(pcm.size())) + pcm;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() && file.flush();
}

// A null sink of its own on the sound server of the run, and the server's command line
// on a socket of its own beside it; both removed with the object, with the beep the
// fixture left in the server's sample cache.
//
// A null sink renders ahead by the shortest latency its streams ask for (seconds while
// none asks), and its monitor hands that sound over as early. A quiet reader of the
// monitor asks for 10 ms for the sink's whole life, close to what a sound card gives.
class OwnSink
{
public:
    explicit OwnSink(const QString &name) : m_name(name)
    {
        m_sink = load({"module-null-sink", QStringLiteral("sink_name=%1").arg(name)});
        QFile::remove(commandSocket(name));
        m_commands = load(
            {"module-cli-protocol-unix", QStringLiteral("socket=%1").arg(commandSocket(name))});
        if (!m_sink.isEmpty())
            m_keeperReady = startKeeper();
    }
    ~OwnSink()
    {
        m_keeper.kill();
        m_keeper.waitForFinished();
        MediaProbe::run(QStringLiteral("pactl"), {"remove-sample", beepSample(m_name)});
        for (const QByteArray &module : {m_commands, m_sink}) {
            if (!module.isEmpty())
                MediaProbe::run(QStringLiteral("pactl"),
                                {"unload-module", QString::fromLatin1(module)});
        }
    }
    bool isValid() const { return !m_sink.isEmpty() && !m_commands.isEmpty() && m_keeperReady; }
    QString name() const { return m_name; }
    QString monitor() const { return m_name + QStringLiteral(".monitor"); }
    // The beep's name in the server's sample cache (a sink's name is taken for it).
    static QByteArray beepSample(const QString &sink) { return sink.toLocal8Bit() + "_beep"; }
    // Where the sound server takes commands for the sink of that name.
    static QString commandSocket(const QString &name)
    {
        return QDir::temp().filePath(name + QStringLiteral(".cli"));
    }

private:
    static QByteArray load(const QStringList &module)
    {
        return MediaProbe::run(QStringLiteral("pactl"), QStringList{"load-module"} + module)
            .trimmed();
    }

    // Starts the monitor's reader and waits until its stream is there.
    bool startKeeper()
    {
        m_keeper.setStandardOutputFile(QProcess::nullDevice());
        m_keeper.setReadChannel(QProcess::StandardError);
        m_keeper.start(QStringLiteral("parec"),
                       {"--device=" + monitor(), "--latency-msec=10", "--raw", "--verbose"});
        const QDeadlineTimer deadline(scaledMs(10000));
        QByteArray said;
        while (!said.contains("Stream successfully created")) {
            if (deadline.hasExpired() ||
                !m_keeper.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            said += m_keeper.readAllStandardError();
        }
        return true;
    }

    QString m_name;
    QByteArray m_sink;
    QByteArray m_commands;
    QProcess m_keeper;
    bool m_keeperReady = false;
};

// The fixture window: grey, with the square at `square` (window coordinates) white
// during a flash.
//
// The sound server plays the beeps itself: the beep waits in its sample cache, and the
// fixture asks for it on the server's command socket right before it paints the flash.
// A fixture that runs late then flashes and beeps late together; no player of its own has
// to keep the server fed in time.
//
// The fixture is ready once its window is painted and the server holds the beep: it then
// prints "ready" on its standard output, and the first flash and beep come a second later.
// A beep the server refused is printed as "beep failed at <ms>", one it answered more than
// lateAnswerMs after it was asked for as "beep late at <ms> by <ms>" (it may have played
// that late), in milliseconds from the ready time. A sound server that goes away ends the
// fixture with exit code 2.
class Fixture : public QWidget
{
public:
    Fixture(const QString &sink, const QRect &square)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), m_sink(sink),
          m_square(square)
    {
        setGeometry(0, 0, square.right() + 40, square.bottom() + 40);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { onTick(); });
        m_tick.setTimerType(Qt::PreciseTimer);
    }
    ~Fixture() override { stop(); }

    bool start()
    {
        const QString beep = m_files.filePath(QStringLiteral("beep.wav"));
        if (!m_files.isValid() || !writeBeepWav(beep))
            return false;
        m_server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(OwnSink::commandSocket(m_sink));
        if (m_server < 0 || path.size() >= int(sizeof address.sun_path))
            return false;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(m_server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return false;
        m_answers = new QSocketNotifier(m_server, QSocketNotifier::Read, this);
        QObject::connect(m_answers, &QSocketNotifier::activated, this, [this] { readAnswers(); });
        // "hello" makes the server answer every command with a prompt: the second prompt
        // follows the beep's loading.
        send("hello\nload-sample " + OwnSink::beepSample(m_sink) + ' ' + QFile::encodeName(beep) +
             '\n');
        m_clock.start();
        m_tick.start(2);
        return true;
    }

    void stop()
    {
        m_tick.stop();
        delete m_answers;
        m_answers = nullptr;
        if (m_server >= 0)
            ::close(m_server);
        m_server = -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(64, 64, 64));
        if (m_flash)
            painter.fillRect(m_square, Qt::white);
        if (!m_painted) {
            m_painted = true;
            // Told once the painted picture has gone to the X server.
            QTimer::singleShot(0, this, [this] { becomeReady(); });
        }
    }

private:
    // An answer later than this may have come with a beep as late.
    static constexpr qint64 lateAnswerMs = 100;

    void send(const QByteArray &command)
    {
        if (::send(m_server, command.constData(), size_t(command.size()), MSG_NOSIGNAL) !=
            command.size())
            gone();
    }

    void gone()
    {
        fprintf(stderr, "the sound server's command socket closed: %s\n", m_said.constData());
        QCoreApplication::exit(2);
    }

    void becomeReady()
    {
        if (m_readyAt >= 0 || !m_painted || !m_beepReady)
            return;
        m_readyAt = m_clock.elapsed();
        fputs("ready\n", stdout);
        fflush(stdout);
    }

    // The server's answers, each ended by its prompt: the welcome, the beep's loading,
    // then one for each beep asked for.
    void readAnswers()
    {
        char buffer[1024];
        const ssize_t got = ::recv(m_server, buffer, sizeof buffer, 0);
        if (got <= 0) {
            m_answers->setEnabled(false);
            gone();
            return;
        }
        const qint64 now = m_clock.elapsed();
        m_said.append(buffer, int(got));
        for (int end = m_said.indexOf(">>> "); end >= 0; end = m_said.indexOf(">>> ")) {
            const QByteArray answer = m_said.left(end);
            m_said.remove(0, end + 4);
            if (++m_answered == 1)
                continue;
            if (m_answered == 2) {
                if (answer.contains("Failed")) {
                    fprintf(stderr, "the sound server did not load the beep: %s\n",
                            answer.constData());
                    QCoreApplication::exit(2);
                    return;
                }
                m_beepReady = true;
                becomeReady();
                continue;
            }
            const qint64 asked = m_asked.isEmpty() ? now : m_asked.takeFirst();
            if (answer.contains("Failed"))
                printf("beep failed at %lld\n", asked - m_readyAt);
            else if (now - asked > lateAnswerMs)
                printf("beep late at %lld by %lld\n", asked - m_readyAt, now - asked);
            fflush(stdout);
        }
    }

    void onTick()
    {
        if (m_readyAt < 0)
            return;
        // Flashes at 1 s, 2 s, ... from the ready time, for flashMs.
        const qint64 now = m_clock.elapsed() - m_readyAt;
        const bool flash = now >= 1000 && now % 1000 < flashMs;
        if (flash == m_flash)
            return;
        m_flash = flash;
        if (flash) {
            m_asked << m_clock.elapsed();
            send("play-sample " + OwnSink::beepSample(m_sink) + ' ' + m_sink.toLocal8Bit() + '\n');
        }
        repaint(m_square);
    }

    QString m_sink;
    QRect m_square;
    QTemporaryDir m_files;
    int m_server = -1;
    QSocketNotifier *m_answers = nullptr;
    QByteArray m_said;
    // Answers read, and when each beep not yet answered was asked for.
    int m_answered = 0;
    QList<qint64> m_asked;
    bool m_beepReady = false;
    QElapsedTimer m_clock;
    QTimer m_tick;
    bool m_flash = false;
    bool m_painted = false;
    // The clock's time (ms) of the ready line; -1 before.
    qint64 m_readyAt = -1;
};

// Times (ms) at which a signal crosses `threshold` upwards after being below it for
// at least `quietMs`.
inline QVector<qint64> onsets(const QVector<QPair<qint64, double>> &signal, double threshold,
                              qint64 quietMs)
{
    QVector<qint64> found;
    qint64 lastAbove = std::numeric_limits<qint64>::min() / 2;
    for (const auto &sample : signal) {
        if (sample.second >= threshold) {
            if (sample.first - lastAbove > quietMs)
                found << sample.first;
            lastAbove = sample.first;
        }
    }
    return found;
}

// Each frame's mean luma inside crop (signalstats), by presentation time.
inline QVector<QPair<qint64, double>> lumaByTime(const QString &path, const QRect &crop)
{
    const QString graph = QStringLiteral("movie=%1,crop=%2:%3:%4:%5,signalstats")
                              .arg(path)
                              .arg(crop.width())
                              .arg(crop.height())
                              .arg(crop.x())
                              .arg(crop.y());
    const QList<QByteArray> lines =
        MediaProbe::run(QStringLiteral("ffprobe"),
                        {"-v", "error", "-f", "lavfi", "-i", graph, "-show_entries",
                         "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"})
            .split('\n');
    QVector<QPair<qint64, double>> luma;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2)
            luma.append({qRound64(fields[0].toDouble() * 1000), fields[1].toDouble()});
    }
    return luma;
}

// The sound's loudness in 5-ms windows, by presentation time.
inline QVector<QPair<qint64, double>> loudnessByTime(const QString &path)
{
    const QJsonObject audio = MediaProbe::stream(MediaProbe::probe(path), QStringLiteral("audio"));
    const qint64 startMs = qRound64(audio.value("start_time").toString().toDouble() * 1000);
    const QVector<qint16> samples = MediaProbe::decodedSound(path);
    const int window = sampleRate / 200;
    QVector<QPair<qint64, double>> loudness;
    for (int at = 0; at + window <= samples.size(); at += window) {
        double peak = 0;
        for (int i = at; i < at + window; ++i)
            peak = qMax(peak, double(qAbs(int(samples[i]))));
        loudness.append({startMs + qint64(at) * 1000 / sampleRate, peak});
    }
    return loudness;
}

// Flash onsets and beep onsets of a recording.
inline QVector<qint64> flashOnsets(const QString &path, const QRect &crop)
{
    return onsets(lumaByTime(path, crop), 128, 1000 - flashMs - 100);
}

inline QVector<qint64> beepOnsets(const QString &path)
{
    return onsets(loudnessByTime(path), 3000, 500);
}

// For each beep, the gap (ms) to the nearest flash: positive when the beep comes later.
inline QVector<qint64> gaps(const QVector<qint64> &flashes, const QVector<qint64> &beeps)
{
    QVector<qint64> result;
    for (qint64 beep : beeps) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (qint64 flash : flashes) {
            if (qAbs(beep - flash) < qAbs(best))
                best = beep - flash;
        }
        result << best;
    }
    return result;
}

} // namespace flashbeep
