#include "mediafiles.h"
#include "tonemarks.h"

#include "app/privatefiles.h"
#include "recording/audioconverter.h"
#include "recording/mediaframework.h"
#include "recording/recordaudiobase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <atomic>

namespace {

using Unrecorded = RecordAudioBase::Unrecorded;

// The media framework's start waits until a test lets it go, so that the first test can
// press before the recorder is ready.
std::atomic<bool> &frameworkHeld()
{
    static std::atomic<bool> held{true};
    return held;
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A stand-in for the program: a shell script; "$out" is the last argument (what it writes).
QString writeFake(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\nfor out; do :; done\n" + body.toUtf8() + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestVoiceMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pressBeforeTheRecorderIsReadyIsToldAtTheRelease();
    void recorderIsReadyBeforeThePressWithoutAMicrophoneStream();
    void programLinkBesideExecutable();
    void recordsAndConverts_data();
    void recordsAndConverts();
    void cancelLeavesNothing();
    void secondStartIsIgnored();
    void stopWithoutStartConvertsNothing();
    void stopBeforeSoundLeavesNothing();
    void converterResults_data();
    void converterResults();
    void busyConverterRefuses();
    void recordingNamesNeverMeet();
    void stopDuringAConversionWaitsItsTurn();
    void noSoundServer();

private:
    // A recorder once it is ready (the media framework let go); null when it never is.
    RecordAudioBase *newRecorder(QObject *parent);
    QTemporaryDir m_media;
    QString m_wav, m_ogg;
};

void TestVoiceMessage::initTestCase()
{
    qRegisterMetaType<Unrecorded>();
    MediaFramework::setWork([] {
        while (frameworkHeld())
            QThread::msleep(10);
        return MediaFramework::startGStreamer();
    });
    QVERIFY(m_media.isValid());
    m_wav = m_media.filePath("sample.wav");
    m_ogg = m_media.filePath("sample.ogg");
    QVERIFY(MediaFiles::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                                "1", "-c:a", "pcm_s16le", m_wav}));
    QVERIFY(MediaFiles::makeOpus(m_ogg, 1));
}

void TestVoiceMessage::init()
{
    // Recordings of an earlier test never count for the next.
    const QString dir = PrivateFiles::processTempDir();
    for (const QString &name : entries(dir))
        QFile::remove(dir + '/' + name);
}

RecordAudioBase *TestVoiceMessage::newRecorder(QObject *parent)
{
    frameworkHeld() = false;
    auto *recorder = new RecordAudioBase(parent);
    recorder->converter()->setProgram(QStringLiteral(TAVO_FFMPEG_LINK));
    // The framework starts once the event loop waits (a new home builds its registry
    // first): QTest's waits never let the loop wait, a spy's does.
    QSignalSpy ready(recorder, &RecordAudioBase::ready);
    if (!recorder->isReady() && !ready.wait(scaledMs(60000)))
        return nullptr;
    return recorder;
}

// A press while the framework still starts records nothing and says so at the release;
// the recorder is made once the framework runs, without a press.
void TestVoiceMessage::pressBeforeTheRecorderIsReadyIsToldAtTheRelease()
{
    if (MediaFramework::instance()->isReady())
        QSKIP("the media framework started in an earlier test");
    QObject owner;
    auto *recorder = new RecordAudioBase(&owner);
    QSignalSpy started(recorder, &RecordAudioBase::micStarted);
    QSignalSpy told(recorder, &RecordAudioBase::micNothingRecorded);
    QSignalSpy ready(recorder, &RecordAudioBase::ready);
    // The loop waits a while: the framework's start begins, and is held.
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(!recorder->isReady());

    // Released outside: nothing to tell.
    recorder->micStart();
    recorder->micCancel();
    QCOMPARE(told.count(), 0);

    recorder->micStart();
    QVERIFY(!recorder->isRecording());
    QCOMPARE(told.count(), 0);
    recorder->micStop();
    QCOMPARE(started.count(), 0);
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().value<Unrecorded>(), Unrecorded::NotReady);

    frameworkHeld() = false;
    QVERIFY(ready.wait(scaledMs(60000)));
    QVERIFY(recorder->isReady());
    QVERIFY(MediaFramework::instance()->isReady());
    QCOMPARE(MediaFramework::instance()->error(), QString());
    // A second recorder of the process is ready at once.
    RecordAudioBase second(&owner);
    QVERIFY(second.isReady());
    QCOMPARE(told.count(), 1);
    QCOMPARE(started.count(), 0);
    QVERIFY(entries(PrivateFiles::processTempDir()).isEmpty());
}

// Ready before any press, the recorder holds no microphone open until one: a stream
// there would show in the desktop's microphone indicator.
void TestVoiceMessage::recorderIsReadyBeforeThePressWithoutAMicrophoneStream()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    const qint64 pid = QCoreApplication::applicationPid();
    QTest::qWait(300);
    QCOMPARE(tonemarks::microphoneStreamsOf(pid), 0);
    recorder->micStart();
    QVERIFY(recorder->isRecording());
    QTRY_COMPARE_WITH_TIMEOUT(tonemarks::microphoneStreamsOf(pid), 1, scaledMs(5000));
    recorder->micCancel();
    QTRY_COMPARE_WITH_TIMEOUT(tonemarks::microphoneStreamsOf(pid), 0, scaledMs(5000));
}

void TestVoiceMessage::programLinkBesideExecutable()
{
    const QFileInfo link(QStringLiteral(TAVO_FFMPEG_LINK));
    QVERIFY(link.isSymLink());
    QVERIFY(link.isExecutable());
    QCOMPARE(link.absolutePath(), QFileInfo(QStringLiteral(TAVO_EXECUTABLE)).absolutePath());
    // Without a test's choice, the converter runs the program beside its own executable.
    AudioConverter converter;
    QCOMPARE(converter.program(), QCoreApplication::applicationDirPath() + "/ffmpeg");
}

void TestVoiceMessage::recordsAndConverts_data()
{
    QTest::addColumn<QString>("fake"); // empty: the program beside the executable
    QTest::addColumn<int>("soundMs");  // from the first sound to the stop
    QTest::newRow("converted") << "" << 2000;
    // The test server's source hands over two seconds at a time, ahead of their time: the
    // recorder's last block reaches well past the stop.
    QTest::newRow("stopped soon after the first sound") << "" << 200;
    QTest::newRow("program fails") << "echo partial > \"$out\"; exit 1" << 2000;
}

void TestVoiceMessage::recordsAndConverts()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    QFETCH(QString, fake);
    QFETCH(int, soundMs);
    QTemporaryDir programs;
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    if (fake == "MISSING")
        recorder->converter()->setProgram(programs.filePath("ffmpeg"));
    else if (!fake.isEmpty())
        recorder->converter()->setProgram(writeFake(programs, "ffmpeg", fake));
    QSignalSpy started(recorder, &RecordAudioBase::micStarted);
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    QElapsedTimer clock;
    clock.start();
    recorder->micStart();
    QCOMPARE(started.count(), 1);
    QVERIFY(recorder->isRecording());
    const QString dir = QFileInfo(recorder->fileName()).absolutePath();
    QCOMPARE(dir, PrivateFiles::processTempDir());
    QCOMPARE(QFileInfo(dir).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QVERIFY(QFileInfo(recorder->fileName()).fileName().startsWith("voice_message_"));
    // The sound server's first block takes a while: the stop comes once sound flows.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(recorder->fileName()).size() > 0, 8000);
    const qint64 flowing = clock.elapsed();
    QTest::qWait(soundMs);
    // The stop may wait for the input's next block before it returns.
    const qint64 wall = clock.elapsed();
    recorder->micStop();
    QVERIFY(finished.wait(10000));
    QTest::qWait(300);
    QCOMPARE(finished.count(), 1);
    const QString file = finished.first().first().toString();
    QCOMPARE(QFileInfo(file).absolutePath(), dir);
    if (fake.isEmpty()) {
        QVERIFY2(file.endsWith(".ogg"), qPrintable(file));
        QCOMPARE(MediaFiles::probeFormat(file), QStringLiteral("ogg"));
    } else {
        // The recording as it was made, not the program's partial output.
        QCOMPARE(file, recorder->fileName());
    }
    QCOMPARE(MediaFiles::probeAudioCodec(file),
             QString(recorder->isOpusSupported() || fake.isEmpty() ? "opus" : "pcm_s16le"));
    // Nothing lost from the first sound to the stop. A loaded sound server may begin
    // seconds after the start.
    const qint64 ms = MediaFiles::probeDurationMs(file);
    const QString measured =
        QStringLiteral("%1 ms of %2, sound from %3 ms on").arg(ms).arg(wall).arg(flowing);
    QVERIFY2(ms >= soundMs - 300 && ms >= wall - flowing - 300, qPrintable(measured));
    // A converted message lasts no longer than from its start to its stop (its last Opus
    // packet and the codec's lead-in at most more); a failed conversion hands over the
    // recording as it is.
    if (fake.isEmpty())
        QVERIFY2(ms <= wall + 50, qPrintable(measured));
    qInfo().noquote() << measured;
    QCOMPARE(entries(dir), QStringList{QFileInfo(file).fileName()});
    QFile::remove(file);
}

void TestVoiceMessage::cancelLeavesNothing()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    QSignalSpy told(recorder, &RecordAudioBase::micNothingRecorded);
    recorder->micStart();
    QVERIFY(recorder->isRecording());
    QTest::qWait(500);
    recorder->micCancel();
    QTest::qWait(1000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(told.count(), 0);
    QVERIFY(!recorder->isRecording());
    QVERIFY2(entries(PrivateFiles::processTempDir()).isEmpty(),
             qPrintable(entries(PrivateFiles::processTempDir()).join(' ')));
    QTest::qWait(1000);
    QVERIFY2(entries(PrivateFiles::processTempDir()).isEmpty(),
             qPrintable(entries(PrivateFiles::processTempDir()).join(' ')));
}

void TestVoiceMessage::secondStartIsIgnored()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    QSignalSpy started(recorder, &RecordAudioBase::micStarted);
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    recorder->micStart();
    const QString first = recorder->fileName();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first).size() > 0, 8000);
    QTest::qWait(1100);
    recorder->micStart();
    QCOMPARE(started.count(), 1);
    QCOMPARE(recorder->fileName(), first);
    QTest::qWait(300);
    recorder->micStop();
    QVERIFY(finished.wait(10000));
    QTest::qWait(300);
    QCOMPARE(finished.count(), 1);
    const QString file = finished.first().first().toString();
    QVERIFY2(entries(PrivateFiles::processTempDir()) == QStringList{QFileInfo(file).fileName()},
             qPrintable(entries(PrivateFiles::processTempDir()).join(' ')));
    QFile::remove(file);
}

void TestVoiceMessage::stopWithoutStartConvertsNothing()
{
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    QSignalSpy told(recorder, &RecordAudioBase::micNothingRecorded);
    recorder->micStop();
    recorder->micCancel();
    QTest::qWait(300);
    QCOMPARE(finished.count(), 0);
    // No press, no message to tell of.
    QCOMPARE(told.count(), 0);
}

void TestVoiceMessage::stopBeforeSoundLeavesNothing()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    QSignalSpy told(recorder, &RecordAudioBase::micNothingRecorded);
    recorder->micStart();
    QVERIFY(recorder->isRecording());
    recorder->micStop();
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, scaledMs(5000));
    QCOMPARE(told.first().first().value<Unrecorded>(), Unrecorded::NoSound);
    QTest::qWait(1500);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(told.count(), 1);
    QVERIFY2(entries(PrivateFiles::processTempDir()).isEmpty(),
             qPrintable(entries(PrivateFiles::processTempDir()).join(' ')));
}

void TestVoiceMessage::converterResults_data()
{
    QTest::addColumn<QString>("fake"); // empty: the real program
    QTest::addColumn<bool>("opusInput");
    QTest::addColumn<bool>("returns");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<int>("lengthMs"); // of the recording to keep; -1: all of it
    QTest::newRow("pcm converted") << "" << false << true << true << -1;
    QTest::newRow("opus copied into its own name") << "" << true << true << true << -1;
    QTest::newRow("pcm cut to its length") << "" << false << true << true << 400;
    QTest::newRow("opus cut to its length") << "" << true << true << true << 400;
    QTest::newRow("length beyond the end") << "" << true << true << true << 5000;
    QTest::newRow("exit 1 after partial output")
        << "echo partial > \"$out\"; exit 1" << false << true << false << -1;
    QTest::newRow("exit 1 on an ogg recording")
        << "echo partial > \"$out\"; exit 1" << true << true << false << -1;
    QTest::newRow("crash after partial output")
        << "echo partial > \"$out\"; kill -9 $$" << true << true << false << -1;
    QTest::newRow("exit 0 without output") << "exit 0" << true << true << false << -1;
    QTest::newRow("no program") << "MISSING" << true << false << false << -1;
}

void TestVoiceMessage::converterResults()
{
    QFETCH(QString, fake);
    QFETCH(bool, opusInput);
    QFETCH(bool, returns);
    QFETCH(bool, converted);
    QFETCH(int, lengthMs);
    QTemporaryDir work, programs;
    const QString input = work.filePath(opusInput ? "voice_message_x.ogg" : "voice_message_x.wav");
    QVERIFY(QFile::copy(opusInput ? m_ogg : m_wav, input));
    const QByteArray before = digest(input);

    AudioConverter converter;
    if (fake.isEmpty())
        converter.setProgram(QStringLiteral(TAVO_FFMPEG_LINK));
    else if (fake == "MISSING")
        converter.setProgram(programs.filePath("ffmpeg"));
    else
        converter.setProgram(writeFake(programs, "ffmpeg", fake));
    QSignalSpy finished(&converter, &AudioConverter::finished);
    const bool result = opusInput ? converter.startContainerConverting(input, lengthMs)
                                  : converter.startConverting(input, lengthMs);
    QCOMPARE(result, returns);
    if (finished.isEmpty())
        QVERIFY(finished.wait(10000));
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    const QString file = finished.first().first().toString();
    if (converted) {
        QCOMPARE(file, work.filePath("voice_message_x.ogg"));
        QCOMPARE(MediaFiles::probeAudioCodec(file), QStringLiteral("opus"));
        QCOMPARE(MediaFiles::probeFormat(file), QStringLiteral("ogg"));
        const qint64 expected = lengthMs < 0 ? 1000 : qMin(lengthMs, 1000);
        const qint64 ms = MediaFiles::probeDurationMs(file);
        QVERIFY2(ms >= expected - 30 && ms <= expected + 50, qPrintable(QString::number(ms)));
    } else {
        QCOMPARE(file, input);
        QCOMPARE(digest(input), before);
    }
    QCOMPARE(entries(work.path()), QStringList{QFileInfo(file).fileName()});
}

void TestVoiceMessage::busyConverterRefuses()
{
    QTemporaryDir work, programs;
    const QString input = work.filePath("voice_message_y.wav");
    QVERIFY(QFile::copy(m_wav, input));
    AudioConverter converter;
    converter.setProgram(writeFake(programs, "ffmpeg", "sleep 1; exit 1"));
    QSignalSpy finished(&converter, &AudioConverter::finished);
    QVERIFY(converter.startConverting(input));
    const QString other = work.filePath("voice_message_z.wav");
    QVERIFY(!converter.startContainerConverting(other));
    QVERIFY(finished.wait(5000));
    QTest::qWait(100);
    // The refused call changed nothing: the running conversion reports its own input.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), input);
}

void TestVoiceMessage::noSoundServer()
{
    if (!qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("run by the test without a sound server");
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    QSignalSpy started(recorder, &RecordAudioBase::micStarted);
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    QSignalSpy told(recorder, &RecordAudioBase::micNothingRecorded);
    recorder->micStart();
    recorder->micStart();
    QTest::qWait(500);
    recorder->micStop();
    QTest::qWait(500);
    QCOMPARE(started.count(), 0);
    QVERIFY(!recorder->isRecording());
    QCOMPARE(finished.count(), 0);
    // Told once, at the release.
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().value<Unrecorded>(), Unrecorded::NoMicrophone);
}

void TestVoiceMessage::recordingNamesNeverMeet()
{
    QTemporaryDir dir;
    const QString stamp = QStringLiteral("2026-12-15_10-00-00");
    const QString first = RecordAudioBase::recordingName(dir.path(), stamp, "wav");
    QCOMPARE(first, dir.filePath("voice_message_2026-12-15_10-00-00.wav"));
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = RecordAudioBase::recordingName(dir.path(), stamp, "wav");
    QCOMPARE(second, dir.filePath("voice_message_2026-12-15_10-00-00-2.wav"));
    // The converted file of a recording in the same second also takes its name.
    QFile(dir.filePath("voice_message_2026-12-15_10-00-00-2.ogg")).open(QIODevice::WriteOnly);
    QCOMPARE(RecordAudioBase::recordingName(dir.path(), stamp, "wav"),
             dir.filePath("voice_message_2026-12-15_10-00-00-3.wav"));
}

// A second message stopped while the first is still converting is converted after it;
// both are announced, each with its own file.
void TestVoiceMessage::stopDuringAConversionWaitsItsTurn()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    QTemporaryDir programs;
    QObject owner;
    RecordAudioBase *recorder = newRecorder(&owner);
    QVERIFY(recorder);
    recorder->converter()->setProgram(writeFake(programs, "ffmpeg", "sleep 2; cp \"$2\" \"$out\""));
    QSignalSpy finished(recorder, &RecordAudioBase::micAudioConvertFinished);
    QStringList recorded;
    for (int i = 0; i < 2; ++i) {
        recorder->micStart();
        QVERIFY(recorder->isRecording());
        recorded << recorder->fileName();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(recorder->fileName()).size() > 0, 8000);
        QTest::qWait(300);
        recorder->micStop();
        // The first one's file is finished and converting.
        QTRY_VERIFY(!recorder->isRecording() && recorder->converter()->isRunning());
        QTest::qWait(300);
    }
    QVERIFY(recorder->converter()->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 15000);
    QVERIFY(recorded.at(0) != recorded.at(1));
    const QString a = finished.at(0).first().toString();
    const QString b = finished.at(1).first().toString();
    QCOMPARE(a, AudioConverter::outputFor(recorded.at(0)));
    QCOMPARE(b, AudioConverter::outputFor(recorded.at(1)));
    QVERIFY(QFileInfo(a).size() > 0);
    QVERIFY(QFileInfo(b).size() > 0);
}

TAVO_TEST_MAIN(TestVoiceMessage)
#include "tst_voicemessage.moc"
