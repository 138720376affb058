// The recording toolbar: the countdown on a clock ticked by hand, the countdown lengths
// kept in a real settings file, and the microphones of the test run's sound server (its
// default source is a sine) or of none.
#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/countdownclock.h"
#include "capture_frame/recordbutton.h"
#include "capture_frame/recordintervalbutton.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/startrecordbutton.h"
#include "settings/settings.h"
#include "widgets/dropmic.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

namespace {

// Ticks only when told; remembers the periods it was started with.
class ManualClock : public CountdownClock
{
public:
    void start(int intervalMs) override
    {
        periods << intervalMs;
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            emit tick();
    }
    QList<int> periods;
    bool active = false;
};

Settings *settings()
{
    return Globals::instance()->settings();
}

// What save() wrote, as the next start of the program reads it.
struct Stored
{
    QVariant value(const char *key) const
    {
        QSettings file;
        file.beginGroup(QStringLiteral("AppSettings"));
        return file.value(QLatin1String(key));
    }
    int skipVideoTimer() const { return value("skipVideoTimer").toInt(); }
    bool useAudioDevice() const { return value("useAudioDevice").toBool(); }
    QString lastAudioDevice() const { return value("lastAudioDevice").toString(); }
};
const Stored *stored()
{
    static const Stored s;
    return &s;
}

} // namespace

class TestRecordControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void secondClickStartsAtOnce();
    void countdownRunsItsLength_data();
    void countdownRunsItsLength();
    void newLengthDuringCountdownStartsNothing();
    void lastTickWhileHiddenStartsNothing();
    void lengthsCycleAndAreStored();
    void savedLength_data();
    void savedLength();
    void microphoneListNames();
    void sineSourceIsOffered();
    void rowZeroKeepsTheDeviceName();
    void goneDeviceTurnsSoundOff();
    void withoutSoundServer();
    void recordingShowsOnlyStop();

private:
    struct Overlay
    {
        QWidget widget;
        RecordsButtonMenu *menu;
        ManualClock *clock;
        Overlay() : menu(new RecordsButtonMenu(&widget)), clock(new ManualClock)
        {
            menu->startButton()->setCountdownClock(clock);
            widget.resize(800, 400);
            widget.show();
            menu->show();
            emit menu->changeButtons(true);
        }
    };
};

void TestRecordControls::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

void TestRecordControls::init()
{
    settings()->setSkipVideoTimer(0);
    settings()->setUseAudioDevice(false);
    settings()->setLastAudioDevice(QString());
    settings()->save();
}

void TestRecordControls::secondClickStartsAtOnce()
{
    Overlay o;
    QSignalSpy mode(o.menu, &RecordsButtonMenu::modeSelected);
    o.menu->startButton()->click();
    QVERIFY(o.clock->active);
    QCOMPARE(mode.count(), 0);
    o.clock->ticks(10);
    QCOMPARE(o.menu->startButton()->angle(), 340);
    o.menu->startButton()->click();
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.first().at(0).toInt(), 4);
    QVERIFY(!o.clock->active);
    QCOMPARE(o.menu->startButton()->angle(), 360);
    // A tick queued behind the stop does not start a second recording.
    o.clock->ticks(200);
    QCOMPARE(mode.count(), 1);
}

void TestRecordControls::countdownRunsItsLength_data()
{
    QTest::addColumn<int>("clicks"); // on the length button
    QTest::addColumn<int>("period");
    QTest::newRow("0.5 s") << 0 << 2;
    QTest::newRow("1 s") << 1 << 5;
    QTest::newRow("2 s") << 2 << 11;
    QTest::newRow("3 s") << 3 << 16;
}

void TestRecordControls::countdownRunsItsLength()
{
    QFETCH(int, clicks);
    QFETCH(int, period);
    Overlay o;
    for (int i = 0; i < clicks; ++i)
        o.menu->intervalButton()->click();
    QSignalSpy mode(o.menu, &RecordsButtonMenu::modeSelected);
    o.menu->startButton()->click();
    QCOMPARE(o.clock->periods, QList<int>{period});
    o.clock->ticks(179);
    QCOMPARE(mode.count(), 0);
    QCOMPARE(o.menu->startButton()->angle(), 2);
    o.clock->ticks(1);
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.first().at(0).toInt(), 4);
    QVERIFY(!o.clock->active);
    QCOMPARE(o.menu->startButton()->angle(), 360);
}

void TestRecordControls::newLengthDuringCountdownStartsNothing()
{
    Overlay o;
    QSignalSpy mode(o.menu, &RecordsButtonMenu::modeSelected);
    o.menu->startButton()->click();
    o.clock->ticks(50);
    o.menu->intervalButton()->click();
    QVERIFY(!o.clock->active);
    QCOMPARE(o.menu->startButton()->angle(), 360);
    QCOMPARE(o.menu->startButton()->interval(), 1.0);
    o.clock->ticks(400);
    QCOMPARE(mode.count(), 0);
}

void TestRecordControls::lastTickWhileHiddenStartsNothing()
{
    Overlay o;
    QSignalSpy mode(o.menu, &RecordsButtonMenu::modeSelected);
    o.menu->startButton()->click();
    o.clock->ticks(100);
    o.menu->startButton()->hide();
    o.clock->ticks(80);
    QCOMPARE(mode.count(), 0);
    QVERIFY(!o.clock->active);
}

void TestRecordControls::lengthsCycleAndAreStored()
{
    Overlay o;
    RecordIntervalButton *length = o.menu->intervalButton();
    QSignalSpy chosen(length, &RecordIntervalButton::interval);
    QCOMPARE(length->currentText(), QStringLiteral("0.5"));
    const QList<double> seconds{1, 2, 3, 0.5, 1};
    for (int i = 0; i < seconds.size(); ++i) {
        length->click();
        QCOMPARE(chosen.constLast().at(0).toDouble(), seconds.at(i));
        QCOMPARE(o.menu->startButton()->interval(), seconds.at(i));
        QCOMPARE(stored()->skipVideoTimer(), (i + 1) % 4);
    }
}

void TestRecordControls::savedLength_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("0 keeps the default") << 0 << 0 << false << 0;
    QTest::newRow("2") << 2 << 2 << true << 2;
    QTest::newRow("3") << 3 << 3 << true << 3;
    QTest::newRow("above 3 starts over") << 7 << 0 << true << 0;
    QTest::newRow("negative starts over") << -1 << 0 << true << 0;
}

void TestRecordControls::savedLength()
{
    QFETCH(int, saved);
    QFETCH(int, index);
    QFETCH(bool, announced);
    QFETCH(int, storedAfter);
    settings()->setSkipVideoTimer(saved);
    settings()->save();
    RecordIntervalButton length;
    QSignalSpy chosen(&length, &RecordIntervalButton::interval);
    length.loadSavedInterval();
    QCOMPARE(length.index(), index);
    QCOMPARE(chosen.count(), announced ? 1 : 0);
    if (announced)
        QCOMPARE(chosen.first().at(0).toDouble(), length.currentText().toDouble());
    QCOMPARE(stored()->skipVideoTimer(), storedAfter);
}

void TestRecordControls::microphoneListNames()
{
    // Names that differ in white space read alike but keep their own device names; the
    // default comes first and only once.
    const auto list = RecordsButtonMenu::microphoneList("mic  a", {"mic a", "mic  a", "b"});
    const RecordsButtonMenu::MicrophoneList expected{
        {"Do not record audio", ""}, {"mic a", "mic  a"}, {"mic a", "mic a"}, {"b", "b"}};
    QCOMPARE(list, expected);
    QCOMPARE(RecordsButtonMenu::microphoneList(QString(), {}).size(), 1);
}

void TestRecordControls::sineSourceIsOffered()
{
    if (qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("run without a sound server");
    Overlay o;
    const auto &list = RecordsButtonMenu::microphoneDevices();
    QCOMPARE(list.first().first, QStringLiteral("Do not record audio"));
    QStringList names;
    for (const auto &d : list)
        names << d.second;
    QVERIFY2(!names.filter("sine").isEmpty(), qPrintable(names.join(", ")));
    QVERIFY(o.menu->microphoneButton()->isChecked());
    QCOMPARE(o.menu->microphoneButton()->text(), QString(QChar(0xE877)));

    // Picking the sine stores it and shows the microphone.
    const int row = names.indexOf(names.filter("sine").first());
    emit o.menu->microphonePopup()->currentIndexChanged(row);
    QCOMPARE(stored()->lastAudioDevice(), names.at(row));
    QVERIFY(stored()->useAudioDevice());
    QVERIFY(!o.menu->microphoneButton()->isCheckable());
    QCOMPARE(o.menu->microphoneButton()->text(), QString(QChar(0xE8C5)));
    // A new overlay shows it chosen.
    Overlay next;
    QCOMPARE(next.menu->microphonePopup()->currentIndex(), row);
}

void TestRecordControls::rowZeroKeepsTheDeviceName()
{
    settings()->setLastAudioDevice(QStringLiteral("some mic"));
    settings()->setUseAudioDevice(true);
    Overlay o;
    settings()->setUseAudioDevice(true);
    emit o.menu->microphonePopup()->currentIndexChanged(0);
    QCOMPARE(stored()->lastAudioDevice(), QStringLiteral("some mic"));
    QVERIFY(!stored()->useAudioDevice());
    QVERIFY(o.menu->microphoneButton()->isChecked());
    // A row past the list changes nothing.
    settings()->setUseAudioDevice(true);
    settings()->save();
    emit o.menu->microphonePopup()->currentIndexChanged(99);
    QVERIFY(stored()->useAudioDevice());
}

void TestRecordControls::goneDeviceTurnsSoundOff()
{
    settings()->setLastAudioDevice(QStringLiteral("unplugged headset"));
    settings()->setUseAudioDevice(true);
    settings()->save();
    Overlay o;
    QVERIFY(!settings()->useAudioDevice());
    QVERIFY(!stored()->useAudioDevice());
    QCOMPARE(stored()->lastAudioDevice(), QStringLiteral("unplugged headset"));
    QCOMPARE(o.menu->microphonePopup()->currentIndex(), 0);
}

void TestRecordControls::withoutSoundServer()
{
    if (!qEnvironmentVariableIsSet("TAVO_NO_SOUND_SERVER"))
        QSKIP("run with a sound server");
    settings()->setLastAudioDevice(QStringLiteral("sine"));
    settings()->setUseAudioDevice(true);
    settings()->save();
    Overlay o;
    QCOMPARE(RecordsButtonMenu::microphoneDevices(),
             (RecordsButtonMenu::MicrophoneList{{"Do not record audio", ""}}));
    QCOMPARE(o.menu->microphoneButton()->text(), QString(QChar(0xE877)));
    QVERIFY(!stored()->useAudioDevice());
}

void TestRecordControls::recordingShowsOnlyStop()
{
    Overlay o;
    QSignalSpy hints(o.menu, &RecordsButtonMenu::showHint);
    QSignalSpy mode(o.menu, &RecordsButtonMenu::modeSelected);
    emit o.menu->changeButtons(false);
    QVERIFY(o.menu->stopButton()->isVisible());
    for (QWidget *w : {static_cast<QWidget *>(o.menu->microphoneButton()),
                       static_cast<QWidget *>(o.menu->intervalButton()),
                       static_cast<QWidget *>(o.menu->galleryButton()),
                       static_cast<QWidget *>(o.menu->startButton())})
        QVERIFY(!w->isVisible());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(o.menu->stopButton(), &enter);
    QCOMPARE(hints.count(), 0);
    o.menu->stopButton()->click();
    QCOMPARE(mode.constLast().at(0).toInt(), 3);

    emit o.menu->changeButtons(true);
    QVERIFY(!o.menu->stopButton()->isVisible());
    QCoreApplication::sendEvent(o.menu->galleryButton(), &enter);
    QCOMPARE(hints.constLast().at(0).toString(), QStringLiteral("Open Gallery"));
    o.menu->galleryButton()->click();
    QCOMPARE(mode.constLast().at(0).toInt(), 2);
}

TAVO_TEST_MAIN(TestRecordControls)
#include "tst_recordcontrols.moc"
