// The continuous recording's region selector on a private X server, with pointer and
// keys from xdotool; run at device pixel ratios 1 and 1.5.
#include "mediaprobe.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "capture_frame/selectframe.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "recording/continuosrecorder.h"
#include "recording/nativescreenrecorder.h"
#include "settings/settings.h"
#include "testhome.h"
#include "tracking/keymouseeventstracker.h"
#include "windowtestsupport.h"

#include "testmain.h"
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void sendXdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

double ratio()
{
    return qApp->devicePixelRatio();
}

// A logical point as the X server's device pixels.
QStringList at(const QPoint &logical)
{
    return {QStringLiteral("mousemove"), QString::number(qRound(logical.x() * ratio())),
            QString::number(qRound(logical.y() * ratio()))};
}

QStringList drag(const QPoint &from, const QPoint &via, const QPoint &to)
{
    return at(from) + QStringList{"mousedown", "1"} + at(via) + at(to) +
           QStringList{"mouseup", "1"};
}

SelectFrame *openSelector()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *frame = qobject_cast<SelectFrame *>(w))
            if (frame->isVisible())
                return frame;
    return nullptr;
}
} // namespace

class TestSelectFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void dragChoosesTheRectangle();
    void escapeKeepsTheRegion_data();
    void escapeKeepsTheRegion();
    void adjustedRectangleIsAccepted_data();
    void adjustedRectangleIsAccepted();
    void squareOffTheScreenIsNotTaken();
    void tooSmallRectangleIsRefused();
    void mainWindowRecordsTheChoice_data();
    void mainWindowRecordsTheChoice();

private:
    // Shows a selector over `region` and waits until it takes input.
    QPointer<SelectFrame> show(QRect *region);
};

void TestSelectFrame::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the private X server of with-xvfb.sh");
    QVERIFY(setUpWindowTest());
    // The logical desktop is 1280 x 720 at both ratios.
    QCOMPARE(virtualDesktopGeometry().size(), QSize(1280, 720));
}

void TestSelectFrame::cleanup()
{
    if (SelectFrame *frame = openSelector())
        delete frame;
    sendXdotool({"keyup", "Shift_L"});
    Globals::instance()->settings()->setAllowContinuousRecord(false);
    Globals::instance()->setContinuousRecording(false);
}

void TestSelectFrame::cleanupTestCase()
{
    shutDownWindowTest();
}

QPointer<SelectFrame> TestSelectFrame::show(QRect *region)
{
    QPointer<SelectFrame> frame = new SelectFrame(region, nullptr);
    frame->instantRecord();
    if (!QTest::qWaitForWindowExposed(frame.data()))
        return nullptr;
    QTest::qWait(scaledMs(150));
    return frame;
}

void TestSelectFrame::dragChoosesTheRectangle()
{
    QRect region;
    QPointer<SelectFrame> frame = show(&region);
    QVERIFY(frame);
    // Pixels 100 to 499 and 100 to 399: 400 x 300.
    sendXdotool(drag({100, 100}, {300, 250}, {499, 399}));
    QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), scaledMs(3000));
    QCOMPARE(region, QRect(100, 100, 400, 300));
    QCOMPARE(NativeScreenRecorder::deviceRect(region, QPoint(), ratio()).size(),
             QSize(qRound(400 * ratio()), qRound(300 * ratio())));
}

void TestSelectFrame::escapeKeepsTheRegion_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<bool>("adjusting");
    QTest::newRow("none chosen yet") << QRect() << false;
    QTest::newRow("while adjusting") << QRect(200, 150, 300, 200) << true;
}

void TestSelectFrame::escapeKeepsTheRegion()
{
    QFETCH(QRect, region);
    QFETCH(bool, adjusting);
    const QRect before = region;
    QPointer<SelectFrame> frame = show(&region);
    QVERIFY(frame);
    if (adjusting) {
        sendXdotool({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(frame->mode(), int(SelectFrame::Adjusting), scaledMs(2000));
        // Moved, then left with Esc: nothing is written.
        sendXdotool(drag({300, 250}, {320, 260}, {340, 270}));
        QTRY_VERIFY(frame->selection() != before);
    }
    sendXdotool({"key", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), scaledMs(3000));
    QCOMPARE(region, before);
}

void TestSelectFrame::adjustedRectangleIsAccepted_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Enter") << false;
    QTest::newRow("double click inside") << true;
}

void TestSelectFrame::adjustedRectangleIsAccepted()
{
    QFETCH(bool, doubleClick);
    QRect region(100, 100, 400, 300);
    QPointer<SelectFrame> frame = show(&region);
    QVERIFY(frame);
    sendXdotool({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(frame->mode(), int(SelectFrame::Adjusting), scaledMs(2000));
    // One press acts once: the rectangle waits to be adjusted.
    QTest::qWait(scaledMs(300));
    QVERIFY(frame);
    QCOMPARE(frame->mode(), int(SelectFrame::Adjusting));

    // The bottom-right handle sits on the frame, 2 pixels out: dragged by (60, 20) to a
    // size that stays even at both ratios.
    sendXdotool(at({501, 401}));
    QTest::qWait(scaledMs(100));
    sendXdotool(drag({501, 401}, {520, 410}, {561, 421}));
    QTRY_COMPARE_WITH_TIMEOUT(frame->selection(), QRect(100, 100, 460, 320), scaledMs(2000));
    QCOMPARE(region, QRect(100, 100, 400, 300));
    if (doubleClick)
        sendXdotool(at({300, 250}) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    else
        sendXdotool({"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), scaledMs(3000));
    QCOMPARE(region, QRect(100, 100, 460, 320));
}

void TestSelectFrame::squareOffTheScreenIsNotTaken()
{
    QRect region;
    QPointer<SelectFrame> frame = show(&region);
    QVERIFY(frame);
    // A square of 300 from y 500 would end at 800, below the 720 logical rows; the last
    // square that fitted stays.
    sendXdotool({"keydown", "Shift_L"});
    // One step at a time, with the event loop running between, so no move is merged.
    const QList<QStringList> steps{at({100, 500}) + QStringList{"mousedown", "1"},
                                   at({102, 502}),
                                   at({150, 510}),
                                   at({400, 560}),
                                   {"mouseup", "1"}};
    for (const QStringList &step : steps) {
        sendXdotool(step);
        QTest::qWait(scaledMs(120));
    }
    sendXdotool({"keyup", "Shift_L"});
    QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), scaledMs(3000));
    QVERIFY2(region.bottom() <= 719 && region.width() < 100,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(region.x())
                            .arg(region.y())
                            .arg(region.width())
                            .arg(region.height())));
    QCOMPARE(region.topLeft(), QPoint(100, 500));
    QVERIFY(qAbs(region.width() - region.height()) <= 1);
}

void TestSelectFrame::tooSmallRectangleIsRefused()
{
    QRect region(600, 300, 200, 100);
    QPointer<SelectFrame> frame = show(&region);
    QVERIFY(frame);
    // Below the minimum: the shown rectangle comes back and nothing is written.
    sendXdotool(drag({100, 100}, {102, 101}, {103, 102}));
    QTest::qWait(scaledMs(300));
    QVERIFY(frame);
    QCOMPARE(frame->selection(), QRect(600, 300, 200, 100));
    QCOMPARE(region, QRect(600, 300, 200, 100));
}

void TestSelectFrame::mainWindowRecordsTheChoice_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("dragged 400 x 300") << false;
    QTest::newRow("Esc: the whole available desktop") << true;
}

void TestSelectFrame::mainWindowRecordsTheChoice()
{
    QFETCH(bool, escape);
    TestHome home;
    QTemporaryDir recordings;
    Globals *globals = Globals::instance();
    Settings *settings = globals->settings();
    settings->setUseAudioDevice(false);
    settings->setVideorecMaxFPS(10);
    settings->setScreenCaptureMethod(1);
    settings->setRecordingDir(recordings.path());
    QScopedPointer<MainWindow> window(new MainWindow);
    // The tray's switch is the settings page's.
    window->createSettingsForm();

    globals->trayActions()->continuousRecording()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(openSelector(), scaledMs(3000));
    QVERIFY(QTest::qWaitForWindowExposed(openSelector()));
    QTest::qWait(scaledMs(150));
    // Nothing records while the region is chosen.
    QVERIFY(!window->runningContinuousRecorder());
    if (escape)
        sendXdotool({"key", "Escape"});
    else
        sendXdotool(drag({100, 100}, {300, 250}, {499, 399}));
    QTRY_VERIFY_WITH_TIMEOUT(window->runningContinuousRecorder() && !window->continuousBusy(),
                             scaledMs(5000));
    const QRect expected = escape ? availableDesktopGeometry() : QRect(100, 100, 400, 300);
    QCOMPARE(window->runningContinuousRecorder()->area(), expected);

    // A save with too little buffered yet is dropped: under load the whole desktop
    // encodes slowly, so the save is asked again until it writes a file.
    const auto saved = [&] {
        return QDir(recordings.path()).entryList({"contiuous_*.mp4"}, QDir::Files).size();
    };
    QTest::qWait(2500);
    for (int attempt = 0; attempt < 10 && saved() == 0; ++attempt) {
        if (!window->continuousBusy())
            globals->trayActions()->saveLastScreenRecording()->trigger();
        (void)QTest::qWaitFor([&] { return saved() == 1; }, scaledMs(1500));
    }
    QCOMPARE(saved(), 1);
    const QString file = QDir(recordings.path()).entryList({"contiuous_*.mp4"}).first();
    const QJsonObject video =
        MediaProbe::stream(MediaProbe::probe(recordings.filePath(file)), "video");
    QCOMPARE(video.value("width").toInt(), qRound(expected.width() * ratio()));
    QCOMPARE(video.value("height").toInt(), qRound(expected.height() * ratio()));
    // The restart after the save asks for no region.
    QTRY_VERIFY_WITH_TIMEOUT(window->runningContinuousRecorder() && !window->continuousBusy(),
                             scaledMs(5000));
    QVERIFY(!openSelector());

    globals->trayActions()->continuousRecording()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window->runningContinuousRecorder() && !window->continuousBusy(),
                             scaledMs(5000));
}

TAVO_TEST_MAIN(TestSelectFrame)
#include "tst_selectframe.moc"
