#pragma once

// A steady tone that a recording hears from before its start to after its end, and beeps
// on top of it at moments the test picks: where a beep lies in a recorded file tells which
// moment the file's first sound was taken at.
//
// The tone is the sound server's own sine, played into a null sink of the test's own; a
// recording takes that sink's monitor as its microphone (PULSE_SOURCE). The server plays
// each beep from its sample cache when the test asks on its command socket. A reader of the
// monitor that asks for 5 ms makes the sink render in 5-ms steps, so a beep lands in the
// sound at most that much after the server took the request.
#include "flashbeep.h"
#include "mediaprobe.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <cmath>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tonemarks {

constexpr int toneHz = 440;
// The sink's render step (the monitor reader's latency), the most a beep lands late.
constexpr int renderStepMs = 5;

// When the test asked for a beep and when the server had taken the request, in ms of the
// test's clock; taken is -1 when the server refused it.
struct Beep
{
    qint64 asked = -1;
    qint64 taken = -1;
};

class ToneSource
{
public:
    explicit ToneSource(const QString &name) : m_sink(name)
    {
        if (!m_sink.isValid() || !m_files.isValid())
            return;
        if (!startReader() || !connectCommands())
            return;
        const QString beep = m_files.filePath(QStringLiteral("beep.wav"));
        if (!flashbeep::writeBeepWav(beep))
            return;
        // "hello" makes the server welcome the test and end every answer with a prompt.
        ask("hello\n");
        if (!m_answered)
            return;
        if (ask("load-sample " + flashbeep::OwnSink::beepSample(name) + ' ' +
                QFile::encodeName(beep) + '\n')
                .contains("Failed"))
            return;
        // The tone: the server's sine as a stream into the sink, there once the module is.
        m_tone =
            MediaProbe::run(QStringLiteral("pactl"), {"load-module", "module-sine", "sink=" + name,
                                                      QStringLiteral("frequency=%1").arg(toneHz)})
                .trimmed();
    }
    ~ToneSource()
    {
        if (!m_tone.isEmpty())
            MediaProbe::run(QStringLiteral("pactl"),
                            {"unload-module", QString::fromLatin1(m_tone)});
        if (m_commands >= 0)
            ::close(m_commands);
        m_reader.kill();
        m_reader.waitForFinished();
    }
    bool isValid() const { return !m_tone.isEmpty(); }
    QString monitor() const { return m_sink.monitor(); }

    Beep beep(const QElapsedTimer &clock)
    {
        Beep beep;
        beep.asked = clock.elapsed();
        const QByteArray answer =
            ask("play-sample " + flashbeep::OwnSink::beepSample(m_sink.name()) + ' ' +
                m_sink.name().toLocal8Bit() + '\n');
        if (m_answered && !answer.contains("Failed"))
            beep.taken = clock.elapsed();
        return beep;
    }

private:
    bool startReader()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The run's latency for every stream would override the reader's own.
        env.remove(QStringLiteral("PULSE_LATENCY_MSEC"));
        m_reader.setProcessEnvironment(env);
        m_reader.setStandardOutputFile(QProcess::nullDevice());
        m_reader.setReadChannel(QProcess::StandardError);
        m_reader.start(QStringLiteral("parec"),
                       {"--device=" + m_sink.monitor(),
                        QStringLiteral("--latency-msec=%1").arg(renderStepMs), "--raw",
                        "--verbose"});
        const QDeadlineTimer deadline(scaledMs(10000));
        QByteArray said;
        while (!said.contains("Stream successfully created")) {
            if (deadline.hasExpired() ||
                !m_reader.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            said += m_reader.readAllStandardError();
        }
        return true;
    }

    bool connectCommands()
    {
        m_commands = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(flashbeep::OwnSink::commandSocket(m_sink.name()));
        if (m_commands < 0 || path.size() >= int(sizeof address.sun_path))
            return false;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        return ::connect(m_commands, reinterpret_cast<const sockaddr *>(&address),
                         sizeof address) == 0;
    }

    // Sends a command and reads up to the next prompt; m_answered says whether one came.
    QByteArray ask(const QByteArray &command)
    {
        m_answered = false;
        if (::send(m_commands, command.constData(), size_t(command.size()), MSG_NOSIGNAL) !=
            command.size())
            return QByteArray();
        const QDeadlineTimer deadline(scaledMs(5000));
        while (!deadline.hasExpired()) {
            const int end = m_said.indexOf(">>> ");
            if (end >= 0) {
                const QByteArray answer = m_said.left(end);
                m_said.remove(0, end + 4);
                m_answered = true;
                return answer;
            }
            pollfd wait{m_commands, POLLIN, 0};
            if (::poll(&wait, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
                break;
            char buffer[1024];
            const ssize_t got = ::recv(m_commands, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            m_said.append(buffer, int(got));
        }
        return QByteArray();
    }

    flashbeep::OwnSink m_sink;
    QTemporaryDir m_files;
    QProcess m_reader;
    int m_commands = -1;
    QByteArray m_said;
    bool m_answered = false;
    QByteArray m_tone;
};

// A process's recording streams on the sound server (its microphones in use).
inline int microphoneStreamsOf(qint64 pid)
{
    const QString listed =
        QString::fromUtf8(MediaProbe::run(QStringLiteral("pactl"), {"list", "source-outputs"}));
    return listed.count(QStringLiteral("application.process.id = \"%1\"").arg(pid));
}

// What a recorded file holds, in ms from its first sample.
struct Heard
{
    qint64 lengthMs = 0;
    // The first sample of the tone; -1 when the file holds none.
    qint64 firstToneMs = -1;
    // Where each beep begins.
    QVector<qint64> beepsMs;
};

// The beep's strength in 10-ms windows (Hann) each millisecond, and where it rises past half
// its strongest; the tone below it hardly counts at that distance in frequency.
inline Heard listen(const QString &file)
{
    constexpr int rate = 44100;
    constexpr int window = rate / 100;
    constexpr int step = rate / 1000;
    const QVector<qint16> samples = MediaProbe::decodedSound(file);
    Heard heard;
    heard.lengthMs = qint64(samples.size()) * 1000 / rate;
    if (samples.isEmpty())
        return heard;

    QVector<double> cosine(window), sine(window);
    for (int i = 0; i < window; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (window - 1));
        cosine[i] = hann * std::cos(2 * M_PI * flashbeep::beepHz * i / rate);
        sine[i] = hann * std::sin(2 * M_PI * flashbeep::beepHz * i / rate);
    }
    QVector<double> strength;
    QVector<double> peaks;
    for (int at = 0; at + window <= samples.size(); at += step) {
        double re = 0, im = 0, peak = 0;
        for (int i = 0; i < window; ++i) {
            re += cosine[i] * samples[at + i];
            im += sine[i] * samples[at + i];
            peak = qMax(peak, double(qAbs(int(samples[at + i]))));
        }
        strength << 4 * std::sqrt(re * re + im * im) / window;
        peaks << peak;
    }

    // The tone's level: the median window's peak.
    QVector<double> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const double toneLevel = sorted.value(sorted.size() / 2);
    for (int i = 0; i < samples.size(); ++i) {
        if (qAbs(int(samples[i])) >= toneLevel / 4) {
            heard.firstToneMs = qint64(i) * 1000 / rate;
            break;
        }
    }

    const double strongest = *std::max_element(strength.begin(), strength.end());
    // A beep is far louder than what the tone leaves at its frequency.
    if (strongest < 2000)
        return heard;
    qint64 lastAbove = -1000;
    for (int k = 0; k < strength.size(); ++k) {
        if (strength[k] < strongest / 2)
            continue;
        // Half the strength is reached when the beep fills half the window.
        const qint64 ms = k + 5;
        if (ms - lastAbove > 2 * flashbeep::beepMs)
            heard.beepsMs << ms;
        lastAbove = ms;
    }
    return heard;
}

} // namespace tonemarks
