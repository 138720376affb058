// Picture and sound of a region recording stay in step: each beep of the fixture lies
// near its flash, from the first to the end of the file.
#include "flashbeep.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "processrunner.h"
#include "recording/nativescreenrecorder.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QApplication>
#include <QAudioDeviceInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Starts the fixture and waits until it says it is ready: an empty text when it is,
// otherwise what went wrong.
QString startFixture(QProcess &fixture, const QString &sink)
{
    fixture.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fixture"), sink});
    if (!fixture.waitForStarted(scaledMs(10000)))
        return QStringLiteral("the fixture did not start: ") + fixture.errorString();
    const int limit = scaledMs(20000);
    const QDeadlineTimer deadline(limit);
    for (;;) {
        while (fixture.canReadLine()) {
            if (fixture.readLine().trimmed() == "ready")
                return QString();
        }
        if (fixture.state() == QProcess::NotRunning) {
            return QStringLiteral("the fixture ended before it was ready (exit code %1): %2")
                .arg(fixture.exitCode())
                .arg(QString::fromLocal8Bit(fixture.readAllStandardError()));
        }
        if (deadline.hasExpired()) {
            return QStringLiteral("the fixture was not ready after %1 ms: %2")
                .arg(limit)
                .arg(QString::fromLocal8Bit(fixture.readAllStandardError()));
        }
        fixture.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace

class TestFlashBeep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        baseFontPixelSize = 15;
        initUiMetrics(100);
        QVERIFY(m_sink.isValid());
        Settings *settings = Globals::instance()->settings();
        settings->setVideorecMaxFPS(30);
        settings->setUseAudioDevice(true);
        settings->setLastAudioDevice(m_sink.monitor());
        Globals::instance()->setAllowMovingVideorecFrame(false);
        QCursor::setPos(1200, 700);
        // The audio backend learns of a new source from the sound server's events, a moment
        // after the server made it.
        const auto listed = [this] {
            const auto inputs = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
            return std::any_of(inputs.begin(), inputs.end(), [this](const QAudioDeviceInfo &d) {
                return d.deviceName() == m_sink.monitor();
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(listed(), qPrintable(m_sink.monitor()), scaledMs(10000));
    }

    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void beepsFollowTheirFlashes_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("x11grab") << 1;
        QTest::newRow("Qt grab") << 0;
    }

    void beepsFollowTheirFlashes()
    {
        QFETCH(int, method);
#if defined(__SANITIZE_ADDRESS__)
        if (method == 0)
            QSKIP("The Qt grab converts every picture on the processor: under AddressSanitizer "
                  "it falls far behind real time");
#endif
        Globals::instance()->settings()->setScreenCaptureMethod(method);
        const QRect region(100, 100, 200, 200);
        const QRect square(150, 150, 100, 100);
        // The fixture runs in a process of its own, as another program would.
        QProcess fixture;
        const QString notReady = startFixture(fixture, m_sink.name());
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));

        NativeScreenRecorder recorder;
        QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
        QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
        const QString file = m_dir.filePath(QStringLiteral("flashbeep-%1.mp4").arg(method));
        int code = 0;
        QVERIFY(recorder.start(region, file, &code, 1.0));
        // Ten seconds of pictures, however long a loaded machine takes to begin taking them.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.grabbedFrames() > 0, scaledMs(10000));
        QTest::qWait(10000);
        recorder.stop();
        QVERIFY(finished.wait(20000));
        const bool fixtureRan = fixture.state() == QProcess::Running;
        fixture.kill();
        fixture.waitForFinished();
        QVERIFY2(fixtureRan,
                 qPrintable(QStringLiteral("the fixture ended during the recording "
                                           "(exit code %1): %2")
                                .arg(fixture.exitCode())
                                .arg(QString::fromLocal8Bit(fixture.readAllStandardError()))));
        // Beeps the sound server refused or answered late: how late, in ms.
        const QByteArray faults = fixture.readAllStandardOutput().trimmed();
        QList<qint64> lateAnswers;
        for (const QByteArray &line : faults.split('\n')) {
            const int by = line.indexOf(" by ");
            if (line.startsWith("beep late at ") && by > 0)
                lateAnswers << line.mid(by + 4).toLongLong();
        }
        if (!faults.isEmpty())
            qInfo().noquote() << "the fixture's sound:" << QByteArray(faults).replace('\n', "; ");
        QCOMPARE(interrupted.count(), 0);
        qInfo() << "frames grabbed" << recorder.grabbedFrames() << "replaced while waiting"
                << recorder.replacedFrames();

        // Where both picture and sound end, and where the sound begins: a loaded sound
        // server may start giving sound a second or two after the recording started (the
        // encoder logs it), which is no fault of their timing.
        const QJsonObject probed = MediaProbe::probe(file);
        double end = 1e9;
        double soundStart = 0;
        for (const char *type : {"audio", "video"}) {
            const QJsonObject stream = MediaProbe::stream(probed, QString::fromLatin1(type));
            QVERIFY(!stream.isEmpty());
            const double start = stream.value("start_time").toString().toDouble();
            end = qMin(end, start + stream.value("duration").toString().toDouble());
            if (QLatin1String(type) == QLatin1String("audio"))
                soundStart = start;
        }
        qInfo() << "sound from" << soundStart << "s, both to" << end << "s";

        QVector<qint64> flashes =
            flashbeep::flashOnsets(file, square.translated(-region.topLeft()));
        // A flash already under way in the first frames began, with its beep, before the
        // file.
        if (!flashes.isEmpty() && flashes.first() <= 50)
            flashes.removeFirst();
        // A beep cut by the file's start has its flash before the file; one under way when
        // the sound began shows a late onset.
        QVector<qint64> beeps = flashbeep::beepOnsets(file);
        while (!beeps.isEmpty() && !flashes.isEmpty() && beeps.first() < flashes.first() - 250)
            beeps.removeFirst();
        while (!beeps.isEmpty() && soundStart > 0 &&
               beeps.first() < qint64(soundStart * 1000) + flashbeep::beepMs)
            beeps.removeFirst();
        const QVector<qint64> gaps = flashbeep::gaps(flashes, beeps);
        qInfo() << "flashes" << flashes << "beeps" << beeps << "gaps" << gaps;
        // Enough of the file has sound to time half of its beeps.
        QVERIFY2(beeps.size() >= 4, qPrintable(QString::number(beeps.size())));
        QVERIFY2(flashes.size() >= 8, qPrintable(QString::number(flashes.size())));
        // A flash's time is that of the first frame showing it: a late or dropped frame of a
        // loaded machine moves it later by up to the file's largest frame gap, which is
        // therefore added to the fixed allowance of picture and sound.
        const QVector<qint64> pts = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
        qint64 frameGap = 0;
        for (int i = 1; i < pts.size(); ++i)
            frameGap = qMax(frameGap, pts[i] - pts[i - 1]);
        const qint64 allowed = 250 + frameGap;
        qInfo() << "largest frame gap, ms:" << frameGap << "allowed offset, ms:" << allowed;
        // A beep or flash more than half the 1-s period from its nearest partner has none:
        // a loaded machine's sound server may drop a beep, and the picture a flash, once
        // in a while; two of each in the ten are let go. Every pair found must lie within the
        // allowance (a shifted or drifting sound moves pairs, it does not drop them).
        const qint64 unmatched = qMax<qint64>(500, allowed);
        const qint64 endMs = qint64(end * 1000);
        QStringList lone;
        // Beeps that came late because the sound server answered late: no fault of the
        // recording, so each goes as one without a partner, and so does its flash.
        QList<qint64> lateBeeps;
        const auto excused = [&](qint64 beep, qint64 late) {
            if (lateBeeps.contains(beep))
                return true;
            for (int i = 0; i < lateAnswers.size(); ++i) {
                if (late > allowed && lateAnswers[i] + allowed >= late) {
                    lateAnswers.removeAt(i);
                    lateBeeps << beep;
                    return true;
                }
            }
            return false;
        };
        // One beep or flash at `at`, `gap` from its nearest partner; the pair's beep is at
        // `beep`, `late` after its flash.
        const auto pair = [&](const char *what, const char *partner, qint64 at, qint64 gap,
                              qint64 beep, qint64 late) {
            if (qAbs(gap) > allowed && qAbs(gap) <= unmatched && excused(beep, late)) {
                lone << QStringLiteral("%1 at %2 ms (a late answer)")
                            .arg(QLatin1String(what))
                            .arg(at);
                return;
            }
            QVERIFY2(qAbs(gap) <= allowed || qAbs(gap) > unmatched,
                     qPrintable(QStringLiteral("%1 at %2 ms: %3 %4 ms off, %5 allowed")
                                    .arg(QLatin1String(what), QString::number(at),
                                         QLatin1String(partner), QString::number(gap),
                                         QString::number(allowed))));
            if (qAbs(gap) > unmatched)
                lone << QStringLiteral("%1 at %2 ms").arg(QLatin1String(what)).arg(at);
        };
        for (int i = 0; i < beeps.size() && !QTest::currentTestFailed(); ++i) {
            // The picture may end before the flash of a beep near the end.
            if (beeps[i] + allowed < endMs)
                pair("beep", "flash", beeps[i], gaps[i], beeps[i], gaps[i]);
        }
        // Wherever the file has sound: every flash with room for its beep has one.
        const QVector<qint64> back = flashbeep::gaps(beeps, flashes);
        for (int i = 0; i < flashes.size() && !QTest::currentTestFailed(); ++i) {
            if (flashes[i] - allowed >= qint64(soundStart * 1000) &&
                flashes[i] + allowed + flashbeep::beepMs < endMs)
                pair("flash", "beep", flashes[i], back[i], flashes[i] - back[i], -back[i]);
        }
        if (QTest::currentTestFailed())
            return;
        qInfo() << "without a partner:" << lone;
        QVERIFY2(lone.filter("beep").size() <= 2 && lone.filter("flash").size() <= 2,
                 qPrintable(lone.join(", ")));
    }

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
    flashbeep::OwnSink m_sink{
        QStringLiteral("flashbeep_%1").arg(QCoreApplication::applicationPid())};
};

// With "--fixture <sink>" the program is the fixture: the square at (150, 150).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--fixture")) {
        flashbeep::Fixture fixture(app.arguments().value(2), QRect(150, 150, 100, 100));
        fixture.show();
        if (!fixture.start()) {
            fprintf(stderr, "the fixture could not reach the sound server\n");
            return 1;
        }
        return app.exec();
    }
    QTEST_SET_MAIN_SOURCE_PATH
    TestFlashBeep test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_flashbeep.moc"
