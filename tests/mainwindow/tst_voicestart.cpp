// The real program's voice messages from the new-ticket form, with a steady tone on its
// microphone from before the press: the first message of a new home, a later one, and the
// first after a restart, on a quiet machine and with busy loops on half of its cores. Each
// message holds the tone from within 100 ms of the press, for as long as the button was
// held (within 100 ms), and no microphone stream exists before the press.
#include "benchprocess.h"
#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"
#include "tonemarks.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// The form's Create button (the company button in the left column shares the blue) and
// the grey of its microphone, attach and line glyphs, the microphone first.
const QRgb kCreateBlue = qRgb(0x38, 0x6a, 0xb3);
const QRgb kGlyphGrey = qRgb(0x66, 0x65, 0x76);
constexpr int holdMs = 3000;
// Later than any start a message may take and well inside the message.
constexpr int beepAfterMs = 1500;
// How late after the press the first tone may be heard, and how far the message's length
// may be from the hold: what the user notices, not a wait.
constexpr int allowedMs = 100;
const QString readyLine = QStringLiteral("Media framework ready after");

// The leftmost grey glyph of the Create button's row: the microphone.
QRect microphone(const QImage &shot, const QRect &create)
{
    QVector<int> columns;
    for (int x = 0; x < create.left(); ++x) {
        for (int y = create.top(); y <= create.bottom(); ++y) {
            if (shot.pixel(x, y) == kGlyphGrey) {
                columns << x;
                break;
            }
        }
    }
    if (columns.isEmpty())
        return QRect();
    int right = columns.first();
    for (int x : columns) {
        // The glyphs stand apart by more than a few pixels.
        if (x - right > 4)
            break;
        right = x;
    }
    QRect glyph;
    for (int x = columns.first(); x <= right; ++x)
        for (int y = create.top(); y <= create.bottom(); ++y)
            if (shot.pixel(x, y) == kGlyphGrey)
                glyph |= QRect(x, y, 1, 1);
    return glyph;
}

} // namespace

class TestVoiceStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void messagesHoldTheToneFromThePress_data();
    void messagesHoldTheToneFromThePress();

private:
    // The microphone's centre in the window once the form stays put (an attachment chip
    // makes it taller); null when none shows.
    QPoint microphoneAt(const QString &main);
    // Waits for the media framework of the program's `run`-th start, as a user needs a
    // while anyway; false when it does not start or a microphone stream is open before.
    bool waitForFramework(ProgramHome &home, QProcess *p, int run);
    // Holds the microphone for holdMs with a beep at beepAfterMs, then checks what the
    // service received.
    void recordOne(const QString &what, ProgramHome &home, QProcess *p, const QString &main,
                   tonemarks::ToneSource &tone);
    void pressButton(bool down);

    StandInService m_service;
    ProgramDriver m_driver;
    Display *m_display = nullptr;
    QElapsedTimer m_clock;
    QTemporaryDir m_files;
};

void TestVoiceStart::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("needs the sound server");
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    QVERIFY(m_files.isValid());
    m_service.setDemo(true);
    QVERIFY(m_service.start());
    m_clock.start();
}

void TestVoiceStart::cleanup()
{
    pressButton(false);
    m_driver.killAll();
}

void TestVoiceStart::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Through the X server, so the moment the program's press happens is known to the test.
void TestVoiceStart::pressButton(bool down)
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

QPoint TestVoiceStart::microphoneAt(const QString &main)
{
    QPoint mic;
    const bool settled = QTest::qWaitFor(
        [&] {
            const QImage shot = m_driver.grab(main);
            const int left = shot.width() / 4;
            QRect create = ProgramDriver::colourBounds(
                shot.copy(left, 0, shot.width() - left, shot.height()), kCreateBlue);
            create.translate(left, 0);
            if (create.width() <= 20 || create.height() <= 10)
                return false;
            const QRect glyph = microphone(shot, create);
            if (glyph.isEmpty() || glyph.center() != mic) {
                mic = glyph.center();
                return false;
            }
            return true;
        },
        scaledMs(20000));
    return settled ? mic : QPoint();
}

bool TestVoiceStart::waitForFramework(ProgramHome &home, QProcess *p, int run)
{
    if (!QTest::qWaitFor([&] { return home.log().count(readyLine) >= run; }, scaledMs(60000))) {
        qWarning().noquote() << "the media framework did not start" << home.logTail();
        return false;
    }
    const QString log = home.log();
    qInfo().noquote() << log.mid(log.lastIndexOf(readyLine)).section('\n', 0, 0);
    return tonemarks::microphoneStreamsOf(p->processId()) == 0;
}

void TestVoiceStart::recordOne(const QString &what, ProgramHome &home, QProcess *p,
                               const QString &main, tonemarks::ToneSource &tone)
{
    const QPoint mic = microphoneAt(main);
    QVERIFY2(!mic.isNull(), qPrintable("no microphone in the form" + home.logTail()));
    const int uploadsBefore = m_service.received("POST", "/comments/create-attachments").size();
    ProgramDriver::xdotool(
        {"mousemove", "--window", main, QString::number(mic.x()), QString::number(mic.y())});
    QTest::qWait(200);
    pressButton(true);
    const qint64 press = m_clock.elapsed();
    const QDateTime pressedAt = QDateTime::currentDateTime();
    QTest::qWait(int(qMax<qint64>(0, press + beepAfterMs - m_clock.elapsed())));
    const tonemarks::Beep beep = tone.beep(m_clock);
    const int streamsWhileHeld = tonemarks::microphoneStreamsOf(p->processId());
    QTest::qWait(int(qMax<qint64>(0, press + holdMs - m_clock.elapsed())));
    pressButton(false);
    const qint64 held = m_clock.elapsed() - press;
    QVERIFY2(beep.taken >= 0, "the sound server took no beep");
    QCOMPARE(streamsWhileHeld, 1);

    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return m_service.received("POST", "/comments/create-attachments").size() >
                            uploadsBefore;
                 },
                 scaledMs(20000)),
             qPrintable(what + ": nothing uploaded" + home.logTail()));
    const StandInService::Received upload =
        m_service.received("POST", "/comments/create-attachments").last();
    QByteArray sent;
    for (const StandInService::Part &part : upload.parts)
        sent += part.data;
    const QString file = m_files.filePath(QStringLiteral("%1.ogg").arg(uploadsBefore));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(sent) == sent.size());
    }
    const tonemarks::Heard heard = tonemarks::listen(file);
    QVERIFY2(heard.beepsMs.size() == 1,
             qPrintable(QStringLiteral("%1: %2 beeps in %3 ms of sound (the beep came %4 ms "
                                       "after the press)")
                            .arg(what)
                            .arg(heard.beepsMs.size())
                            .arg(heard.lengthMs)
                            .arg(beep.asked - press)));
    // The file's first sample was taken this long after the press: the beep lands in the
    // sound between the request and a render step after the server took it.
    const qint64 startEarliest = beep.asked - press - heard.beepsMs.first();
    const qint64 startLatest = beep.taken + tonemarks::renderStepMs - press - heard.beepsMs.first();
    const qint64 heardAt = startLatest + heard.firstToneMs;
    // What the program says its start took, from its press to the recorder's.
    const QString log = home.log();
    const int startedAt = log.lastIndexOf(QStringLiteral("Started audio recording"));
    const QString started = log.mid(startedAt).section('\n', 0, 0);
    // When the program took the press: its log line's time less what the start took.
    const int lineStart = log.lastIndexOf('\n', startedAt) + 1;
    const QDateTime logged = QDateTime::fromString(log.mid(lineStart + 1, 23),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const qint64 startMs =
        started.section(QStringLiteral(" after "), 1).section(' ', 0, 0).toLongLong();
    const qint64 pressTakenMs = logged.isValid() ? pressedAt.msecsTo(logged) - startMs : -1;
    const QString measured =
        QStringLiteral("%1: first tone heard %2..%3 ms after the press, %4 ms kept of a %5 ms "
                       "hold (beep taken %6 ms after it was asked for; press taken %8 ms after it "
                       "was sent; recorder started %7)")
            .arg(what)
            .arg(startEarliest + heard.firstToneMs)
            .arg(heardAt)
            .arg(heard.lengthMs)
            .arg(held)
            .arg(beep.taken - beep.asked)
            .arg(started.section(QStringLiteral(" after "), 1))
            .arg(pressTakenMs);
    qInfo().noquote() << measured;
    QVERIFY2(heardAt <= allowedMs, qPrintable(measured));
    QVERIFY2(qAbs(heard.lengthMs - held) <= allowedMs, qPrintable(measured));
    QVERIFY2(QTest::qWaitFor([&] { return tonemarks::microphoneStreamsOf(p->processId()) == 0; },
                             scaledMs(5000)),
             "the microphone stream outlived the message");
}

void TestVoiceStart::messagesHoldTheToneFromThePress_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("quiet") << false;
    QTest::newRow("busy") << true;
}

void TestVoiceStart::messagesHoldTheToneFromThePress()
{
    QFETCH(bool, busy);
    QVERIFY(m_service.reset());
    // The machine is busy from the program's start on.
    std::unique_ptr<CpuBurner> burner;
    if (busy)
        burner = std::make_unique<CpuBurner>(CpuBurner::halfOfAllowedCpus());
    tonemarks::ToneSource tone(
        QStringLiteral("voicestart_%1").arg(QCoreApplication::applicationPid()));
    QVERIFY2(tone.isValid(), "no tone on a sink of the test's own");
    const QStringList withTone{"env", "PULSE_SOURCE=" + tone.monitor()};

    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service, {"--main-process"}, withTone);
    const QString signInWindow = m_driver.windowOf(p);
    QVERIFY(!signInWindow.isEmpty());
    ProgramDriver::signInAsDemo(signInWindow);
    QString main = m_driver.windowNamed(p, "Worked today", 15000);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    QVERIFY(waitForFramework(home, p, 1));
    recordOne(QStringLiteral("first message of a new home"), home, p, main, tone);
    if (QTest::currentTestFailed())
        return;
    recordOne(QStringLiteral("later message"), home, p, main, tone);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ProgramDriver::quit(home, p));

    // Signed in with the stored token.
    p = m_driver.start(home, m_service, {"--main-process"}, withTone);
    main = m_driver.windowNamed(p, "Worked today", 15000);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    QVERIFY(waitForFramework(home, p, 2));
    recordOne(QStringLiteral("first message after a restart"), home, p, main, tone);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_MAIN(TestVoiceStart)
#include "tst_voicestart.moc"
