#pragma once

// Picture and sound in step: a white square flashes for 100 ms and a 50-ms 1 kHz beep
// plays, together, once a second. The beep goes into a null sink of the fixture's own,
// whose monitor a recording takes as its microphone. The helpers below find each flash
// and each beep again in a written file.
#include "mediaprobe.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace flashbeep {

constexpr int sampleRate = 44100;
// Long enough that a frame of a loaded machine's recording (gaps of 300 ms and more were
// seen on 2 cores with one busy) still shows each flash; its onset is what is timed.
constexpr int flashMs = 400;
constexpr int beepMs = 50;
constexpr int beepHz = 1000;

// A null sink of its own on the sound server of the run, removed with the object.
class OwnSink
{
public:
    explicit OwnSink(const QString &name) : m_name(name)
    {
        const QByteArray index = MediaProbe::run(
            QStringLiteral("pactl"),
            {"load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(name)});
        m_module = index.trimmed();
    }
    ~OwnSink()
    {
        if (!m_module.isEmpty())
            MediaProbe::run(QStringLiteral("pactl"),
                            {"unload-module", QString::fromLatin1(m_module)});
    }
    bool isValid() const { return !m_module.isEmpty(); }
    QString name() const { return m_name; }
    QString monitor() const { return m_name + QStringLiteral(".monitor"); }

private:
    QString m_name;
    QByteArray m_module;
};

// The fixture window: grey, with the square at `square` (window coordinates) white
// during a flash. Sound is written to pacat by a thread of its own as it falls due, a
// few milliseconds ahead, so a busy GUI thread never starves the sound server. The pipe
// holds one page and is never waited on: sound pacat is not ready for (while it connects,
// or when it stalls) is dropped instead of piling up and playing late.
class Fixture : public QWidget
{
public:
    Fixture(const QString &sink, const QRect &square)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          m_sink(sink), m_square(square)
    {
        setGeometry(0, 0, square.right() + 40, square.bottom() + 40);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { onTick(); });
        m_tick.setTimerType(Qt::PreciseTimer);
    }
    ~Fixture() override { stop(); }

    bool start()
    {
        const QByteArray command = QStringLiteral("pacat --playback --device=%1 --format=s16le "
                                                  "--rate=%2 --channels=1 --latency-msec=5 --process-time-msec=2 --raw")
                                       .arg(m_sink)
                                       .arg(sampleRate)
                                       .toLocal8Bit();
        m_pacat = popen(command.constData(), "w");
        if (!m_pacat)
            return false;
        const int pipe = fileno(m_pacat);
        fcntl(pipe, F_SETPIPE_SZ, 4096);
        fcntl(pipe, F_SETFL, fcntl(pipe, F_GETFL) | O_NONBLOCK);
        m_clock.start();
        m_running = true;
        m_writer = std::thread([this] { writeSound(); });
        m_tick.start(2);
        return true;
    }

    void stop()
    {
        m_tick.stop();
        m_running = false;
        if (m_writer.joinable())
            m_writer.join();
        if (m_pacat)
            pclose(m_pacat);
        m_pacat = nullptr;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(64, 64, 64));
        if (m_flash)
            painter.fillRect(m_square, Qt::white);
    }

private:
    void onTick()
    {
        const qint64 now = m_clock.elapsed();
        // Flashes at 1 s, 2 s, ... for flashMs.
        const bool flash = now >= 1000 && now % 1000 < flashMs;
        if (flash != m_flash) {
            m_flash = flash;
            repaint(m_square);
        }
    }

    void writeSound()
    {
        qint64 written = 0;
        std::vector<qint16> pcm;
        while (m_running) {
            const qint64 due = (m_clock.elapsed() + 10) * sampleRate / 1000;
            pcm.clear();
            for (qint64 n = written; n < due; ++n) {
                const bool beep = n >= sampleRate && n % sampleRate < sampleRate * beepMs / 1000;
                pcm.push_back(
                    beep ? qint16(12000 * std::sin(2 * M_PI * beepHz * double(n) / sampleRate))
                         : 0);
            }
            if (!pcm.empty()) {
                // Writes of a page at most are whole or refused; what does not fit is
                // dropped.
                const char *bytes = reinterpret_cast<const char *>(pcm.data());
                const size_t size = pcm.size() * sizeof(qint16);
                for (size_t at = 0; at < size; at += 4096) {
                    if (::write(fileno(m_pacat), bytes + at, qMin<size_t>(4096, size - at)) < 0)
                        break;
                }
                written = due;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QString m_sink;
    QRect m_square;
    FILE *m_pacat = nullptr;
    std::thread m_writer;
    std::atomic<bool> m_running{false};
    QElapsedTimer m_clock;
    QTimer m_tick;
    bool m_flash = false;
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
