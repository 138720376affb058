#include "app/screengeometry.h"
#include "capture_frame/buttonshints.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/countdownclock.h"
#include "capture_frame/recordbutton.h"
#include "capture_frame/recordintervalbutton.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/screenbutton.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "capture_frame/startrecordbutton.h"
#include "captureframetestkit.h"
#include "programdriver.h"
#include "settings/settings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <algorithm>

using namespace overlaykit;

// The controls around the capture overlay's selection on a 1920x1080 X server: where the
// menus and corner controls go, the work area a fake "xprop" reports, the tool buttons'
// states and colours, and the open-gallery target.
namespace {

const QString fakeXprop = QStringLiteral(TAVO_TEST_SUPPORT_DIR "/fakes/xprop");

QRect inOverlay(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

QString text(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The record button's red disc.
const QRgb recordRed = qRgb(0xff, 0x04, 0x40);

// A countdown that never ticks: a started one only says so.
class StillClock : public CountdownClock
{
public:
    void start(int) override { active = true; }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    bool active = false;
};

// Selections whose bottom leaves little room for the menu and its hint, and ones
// touching each edge and corner of the screen; each at every corner position of the
// controls, or, with everyCorner false, each at one, the positions taken in turn.
void hintAreas(bool everyCorner)
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("position");
    const QList<QPair<QString, QRect>> areas{
        {"bottom at 960", QRect(QPoint(0, 0), QPoint(1800, 960))},
        {"bottom at 1000", QRect(QPoint(0, 0), QPoint(1800, 1000))},
        {"right edge, bottom at 1000", QRect(QPoint(120, 0), QPoint(1919, 1000))},
        {"bottom at 1028", QRect(QPoint(300, 100), QPoint(1500, 1028))},
        {"bottom at 1030", QRect(QPoint(300, 100), QPoint(1500, 1030))},
        {"top edge", QRect(QPoint(400, 0), QPoint(1400, 500))},
        {"left edge", QRect(QPoint(0, 300), QPoint(800, 700))},
        {"right edge", QRect(QPoint(1100, 300), QPoint(1919, 700))},
        {"bottom edge", QRect(QPoint(400, 600), QPoint(1400, 1079))},
        {"top-left corner", QRect(QPoint(0, 0), QPoint(700, 400))},
        {"top-right corner", QRect(QPoint(1200, 0), QPoint(1919, 400))},
        {"bottom-left corner", QRect(QPoint(0, 700), QPoint(700, 1079))},
        {"bottom-right corner", QRect(QPoint(1200, 700), QPoint(1919, 1079))},
        {"whole screen", QRect(QPoint(0, 0), QPoint(1919, 1079))},
        {"strip at the top", QRect(QPoint(0, 0), QPoint(1919, 30))},
        {"strip at the bottom", QRect(QPoint(0, 1040), QPoint(1919, 1079))},
        {"narrow at the right edge", QRect(QPoint(1860, 300), QPoint(1919, 700))}};
    const QStringList corners{"top left", "top right", "bottom left", "bottom right"};
    for (int a = 0; a < areas.size(); ++a) {
        for (int c = 0; c < corners.size(); ++c) {
            if (everyCorner || c == a % corners.size()) {
                QTest::newRow(qPrintable(areas.at(a).first + ", " + corners.at(c)))
                    << areas.at(a).second << c;
            }
        }
    }
}

} // namespace

class TestCaptureControls : public QObject
{
    Q_OBJECT

    CaptureFrame *frame() { return Globals::instance()->captureFrame(); }
    Settings *settings() { return Globals::instance()->settings(); }

    // Opens a screenshot overlay that offers `area` and chooses it.
    void editArea(const QRect &area)
    {
        Globals::instance()->setLastSelectedArea(area, false);
        openFromTray();
        QCOMPARE(frame()->selection(), area);
        frame()->changeModeAfterRegionSelection();
        QCOMPARE(frame()->frameMode(), int(CaptureFrame::Editing));
        QTRY_VERIFY(frame()->toolMenu()->isVisible());
    }

    // Opens a video overlay on `area`.
    void recordArea(const QRect &area)
    {
        frame()->setLastRecordArea(area);
        Globals::instance()->setLastSelectedArea(area, true);
        Globals::instance()->trayActions()->captureVideo()->trigger();
        QTRY_VERIFY(frame()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
        QCOMPARE(frame()->frameMode(), int(CaptureFrame::RecordAreaChosen));
    }

    // Rests the pointer on `button` of `menu`, coming from a spot off the menu and the
    // corner controls, and checks where its hint shows: wholly on the screen, clear of the
    // menu and of every shown corner control.
    void checkHintOf(QWidget *menu, QWidget *button)
    {
        QTRY_VERIFY(menu->isVisible());
        QList<QRect> controls;
        for (QWidget *c : {frame()->controlsWidget(), frame()->cancelWidget()}) {
            if (c->isVisible())
                controls << inOverlay(c);
        }
        QList<QRect> taken = controls;
        taken << menu->geometry() << frame()->sizeLocker()->geometry();
        QPoint away;
        for (const QPoint &p : {QPoint(960, 540), QPoint(960, 200), QPoint(960, 880)}) {
            if (std::none_of(taken.cbegin(), taken.cend(),
                             [&p](const QRect &r) { return r.contains(p); })) {
                away = p;
                break;
            }
        }
        QVERIFY(!away.isNull());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QString where = QStringLiteral("menu %1, button %2")
                            .arg(text(menu->geometry()), text(inOverlay(button)));
        for (const QRect &c : controls)
            where += QStringLiteral(", control %1").arg(text(c));
        // The pointer can rest on it: its middle is on the screen.
        QVERIFY2(screen.contains(inOverlay(button).center()), qPrintable(where));
        // The hint this rest shows, not one left from before: the pointer is off the
        // button, comes onto it, and the menu asks for the hint.
        xdotool(at(away));
        QTRY_VERIFY(!button->underMouse());
        QSignalSpy asked(menu, SIGNAL(showHint(QString)));
        xdotool(at(inOverlay(button).center()));
        QTRY_VERIFY2(!asked.isEmpty(), qPrintable(where + ", now menu " + text(menu->geometry())));
        ButtonsHints *hint = frame()->buttonsHint();
        QVERIFY(hint->isVisible());
        const QRect shown(hint->mapToGlobal(QPoint(0, 0)), hint->size());
        where += QStringLiteral(", hint %1").arg(text(shown));
        QVERIFY2(screen.contains(shown), qPrintable(where));
        const QRect hintInOverlay = inOverlay(hint);
        QVERIFY2(!hintInOverlay.intersects(menu->geometry()), qPrintable(where));
        for (const QRect &c : controls)
            QVERIFY2(!hintInOverlay.intersects(c), qPrintable(where));
    }

    ScreenButton *button(int index) { return frame()->toolMenu()->buttons().at(index); }

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        keepTrafficLocal();
        clearHintCounters(3);
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(fakeXprop).isExecutable());
        m_backdrop.showColour(QColor(40, 90, 160));
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        settings()->setShowLastSelectedArea(true);
        settings()->setAutoSelectPainterToolEnabled(false);
        Globals::instance()->connectCaptureFrameSettings();
        CaptureFrame::setWorkAreaProgram(fakeXprop);
        qputenv("FAKE_XPROP_LOG", m_dir.filePath("xprop.log").toLocal8Bit());
        qputenv("FAKE_XPROP_ANSWER", "");
    }

    void cleanupTestCase()
    {
        CaptureFrame::setWorkAreaProgram({});
        settings()->setServerSyncEnabled(false);
        Globals::instance()->shutdown();
    }

    void cleanup()
    {
        settings()->setRecordingControlsPosition(0);
        Globals::instance()->cacheManager()->clear();
        qputenv("FAKE_XPROP_ANSWER", "");
        QFile::remove(m_dir.filePath("xprop.log"));
        QPointer<CaptureFrame> f = frame();
        if (f && f->isVisible()) {
            const bool video = f->isInstantRecordMode();
            f->onCancel();
            if (!video)
                QTRY_VERIFY(f.isNull());
            else
                QTRY_VERIFY(!f->isVisible());
        }
        QCoreApplication::processEvents();
    }

    // The tool menu goes under the selection, inside it near the bottom, and moves left
    // at the right edge.
    void toolMenuPlacement_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QString>("where");
        QTest::newRow("room below") << QRect(300, 200, 400, 300) << "below";
        QTest::newRow("bottom within 40") << QRect(300, 700, 400, 345) << "inside";
        QTest::newRow("right edge") << QRect(1800, 200, 100, 100) << "right";
    }

    void toolMenuPlacement()
    {
        QFETCH(QRect, area);
        QFETCH(QString, where);
        editArea(area);
        const QRect menu = frame()->toolMenu()->geometry();
        if (where == "below") {
            QCOMPARE(menu.topLeft(), QPoint(area.left(), area.bottom() + uiMetric(10)));
        } else if (where == "inside") {
            QCOMPARE(menu.left(), area.left());
            QCOMPARE(menu.bottom(), area.bottom() - uiMetric(10) - 1);
        } else {
            QCOMPARE(menu.right(), 1919 - 1);
            QVERIFY(menu.left() < area.left());
            QCOMPARE(menu.top(), area.bottom() + uiMetric(10));
        }
        // The hint of a button sits under the menu, also moved in from the right edge.
        emit frame()->toolMenu()->showHint("Rectangle (Q)");
        ButtonsHints *hint = frame()->buttonsHint();
        QVERIFY(hint->isVisible());
        QVERIFY(hint->geometry().right() <= 1919);
        QVERIFY(!hint->geometry().intersects(menu));
        emit frame()->toolMenu()->hideHint();
        QVERIFY(!hint->isVisible());
    }

    // Screenshot mode before a region is chosen offers Cancel in a bottom corner of the
    // screen: the left one, the right one for controls position 2.
    void cancelCorner_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("right");
        QTest::newRow("top left") << 0 << false;
        QTest::newRow("bottom left") << 2 << true;
        QTest::newRow("bottom right") << 3 << false;
    }

    void cancelCorner()
    {
        QFETCH(int, position);
        QFETCH(bool, right);
        settings()->setRecordingControlsPosition(position);
        Globals::instance()->setLastSelectedArea(QRect(), false);
        openFromTray();
        QWidget *cancel = frame()->cancelWidget();
        QTRY_VERIFY(cancel->isVisible());
        const QRect g = inOverlay(cancel);
        QCOMPARE(g.bottom(), 1079);
        if (right)
            QCOMPARE(g.right(), 1919);
        else
            QCOMPARE(g.left(), 0);
        QVERIFY(!frame()->cancelButton()->isVisible());
        QVERIFY(!frame()->toolMenu()->isVisible());
        QVERIFY(!frame()->contextMenu()->isVisible());

        // Its button ends the capture.
        QPointer<CaptureFrame> f = frame();
        cancel->findChild<QPushButton *>()->click();
        QTRY_VERIFY(f.isNull());
    }

    // Video mode keeps the controls clear of a panel that only "xprop" reports; one
    // asked per opening, however often the controls are laid out.
    void videoControlsUseTheWorkArea_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("position");
        QTest::addColumn<QRect>("controlsArea");
        const QByteArray panel = "_NET_WORKAREA(CARDINAL) = 0, 30, 1920, 1050";
        QTest::newRow("top panel, top left") << panel << 0 << QRect(0, 30, 1920, 1050);
        QTest::newRow("top panel, top right") << panel << 1 << QRect(0, 30, 1920, 1050);
        QTest::newRow("bottom panel, bottom right")
            << QByteArray("_NET_WORKAREA(CARDINAL) = 0, 0, 1920, 1040") << 3
            << QRect(0, 0, 1920, 1040);
        QTest::newRow("top panel, bottom left: ignored") << panel << 2 << QRect(0, 0, 1920, 1080);
        QTest::newRow("no answer") << QByteArray() << 0 << QRect(0, 0, 1920, 1080);
        QTest::newRow("three values")
            << QByteArray("_NET_WORKAREA(CARDINAL) = 0, 30, 1920") << 0 << QRect(0, 0, 1920, 1080);
        QTest::newRow("not found")
            << QByteArray("_NET_WORKAREA:  not found.") << 0 << QRect(0, 0, 1920, 1080);
        QTest::newRow("larger than the screen")
            << QByteArray("_NET_WORKAREA(CARDINAL) = 0, 30, 1920, 1900") << 0
            << QRect(0, 0, 1920, 1080);
    }

    void videoControlsUseTheWorkArea()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, position);
        QFETCH(QRect, controlsArea);
        qputenv("FAKE_XPROP_ANSWER", answer);
        settings()->setRecordingControlsPosition(position);
        recordArea(QRect(400, 300, 500, 300));
        QWidget *controls = frame()->controlsWidget();
        QTRY_VERIFY(controls->isVisible());
        QVERIFY(frame()->cancelButton()->isVisible());
        const QRect g = inOverlay(controls);
        switch (position) {
        case 0:
            QCOMPARE(g.topLeft(), controlsArea.topLeft());
            break;
        case 1:
            QCOMPARE(g.topRight(), controlsArea.topRight());
            break;
        case 2:
            QCOMPARE(g.bottomLeft(), controlsArea.bottomLeft());
            break;
        default:
            QCOMPARE(g.bottomRight(), controlsArea.bottomRight());
            break;
        }
        frame()->resetControls();
        frame()->setMode(CaptureFrame::RecordAreaChosen);
        QFile log(m_dir.filePath("xprop.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("-root _NET_WORKAREA\n"));
    }

    // A work-area program that never answers holds the opening back by at most its limit,
    // once; screenshot mode never asks.
    void silentWorkAreaProgram()
    {
        qputenv("FAKE_XPROP_ANSWER", "hang");
        openFromTray();
        QVERIFY(!QFile::exists(m_dir.filePath("xprop.log")));
        cleanup();

        // The same opening with an answering program is the measure, taken before and after:
        // the rest of the opening is slow on a loaded machine.
        const auto answeredOpening = [this] {
            qputenv("FAKE_XPROP_ANSWER", "_NET_WORKAREA(CARDINAL) = 0, 0, 1920, 1080");
            QElapsedTimer opening;
            opening.start();
            recordArea(QRect(400, 300, 500, 300));
            const qint64 ms = opening.elapsed();
            cleanup();
            return ms;
        };
        qint64 answered = answeredOpening();

        qputenv("FAKE_XPROP_ANSWER", "hang");
        QElapsedTimer opening;
        opening.start();
        recordArea(QRect(400, 300, 500, 300));
        const qint64 took = opening.elapsed();
        QElapsedTimer again;
        again.start();
        frame()->resetControls();
        frame()->setMode(CaptureFrame::RecordAreaChosen);
        const qint64 placedAgain = again.elapsed();
        QCOMPARE(inOverlay(frame()->controlsWidget()).topLeft(), QPoint(0, 0));
        // Asked once, and not again when the controls are placed again.
        QFile log(m_dir.filePath("xprop.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("-root _NET_WORKAREA\n"));
        log.close();
        cleanup();
        answered = qMax(answered, answeredOpening());
        const QString figures = QStringLiteral("%1 ms, %2 ms with an answer, %3 ms placed again")
                                    .arg(took)
                                    .arg(answered)
                                    .arg(placedAgain);
        qInfo().noquote() << "opening with a silent program:" << figures;
        // The silent program adds its limit to the measured opening; a wait without the limit
        // adds a minute, a second wait another limit.
        QVERIFY2(took < answered + 1000 + scaledMs(700), qPrintable(figures));
        // Placing the controls again is a small part of an opening, and waits for nothing.
        QVERIFY2(placedAgain < qMax<qint64>(answered, scaledMs(300)), qPrintable(figures));
    }

    // The recording menu spans the selection's width under it, or sits inside it at the
    // bottom when the screen ends within 50 pixels.
    void recordMenuPlacement_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("inside");
        QTest::newRow("below") << QRect(400, 300, 600, 300) << false;
        QTest::newRow("near the bottom") << QRect(400, 700, 600, 360) << true;
    }

    void recordMenuPlacement()
    {
        QFETCH(QRect, area);
        QFETCH(bool, inside);
        recordArea(area);
        RecordsButtonMenu *menu = frame()->recordMenu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->x(), area.left());
        QCOMPARE(menu->width(), area.width());
        if (inside)
            QCOMPARE(menu->geometry().bottom(), area.bottom() - 1);
        else
            QCOMPARE(menu->y(), area.bottom() + uiMetric(10));
        QVERIFY(!frame()->toolMenu()->isVisible());
    }

    // A selection narrower than the recording menu at the screen's right edge: the menu
    // moves in to end at the edge, and stays there when the overlay paints again.
    void recordMenuAtTheRightEdgeStaysOnTheScreen()
    {
        const QRect area(QPoint(1860, 300), QPoint(1919, 700));
        recordArea(area);
        RecordsButtonMenu *menu = frame()->recordMenu();
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->width() > area.width());
        QCOMPARE(menu->geometry().right(), 1919);
        QCOMPARE(menu->y(), area.bottom() + uiMetric(10));
        frame()->repaint();
        QCOMPARE(menu->geometry().right(), 1919);
        QCOMPARE(menu->y(), area.bottom() + uiMetric(10));
    }

    // A region dragged out up to the screen's edges in video mode: the record menu never
    // lies under the corner controls, nor they under it, wherever the controls are; it
    // stays where it belongs unless the controls are in the way. The record button shows
    // whole and a click on it starts the countdown.
    void recordMenuClearOfCornerControls_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("inTheWay");
        const QList<QPair<QString, QRect>> areas{
            {"whole screen", QRect(QPoint(0, 0), QPoint(1919, 1079))},
            {"bottom at 1000", QRect(QPoint(0, 0), QPoint(1919, 1000))},
            {"right at 1000", QRect(QPoint(0, 0), QPoint(1000, 1079))},
            {"strip at the top", QRect(QPoint(0, 0), QPoint(1919, 30))}};
        const QStringList corners{"top left", "top right", "bottom left", "bottom right"};
        // Where the controls take the menu's place, per area and corner.
        const QList<QList<bool>> inTheWay{{false, false, true, true},
                                          {false, false, true, true},
                                          {false, false, true, false},
                                          {true, true, false, false}};
        for (int a = 0; a < areas.size(); ++a) {
            for (int c = 0; c < corners.size(); ++c) {
                QTest::newRow(qPrintable(areas.at(a).first + ", " + corners.at(c)))
                    << areas.at(a).second << c << inTheWay.at(a).at(c);
            }
        }
    }

    void recordMenuClearOfCornerControls()
    {
        QFETCH(QRect, area);
        QFETCH(int, position);
        QFETCH(bool, inTheWay);
        settings()->setRecordingControlsPosition(position);
        Globals::instance()->setLastSelectedArea(QRect(), true);
        frame()->setLastRecordArea(QRect());
        Globals::instance()->trayActions()->captureVideo()->trigger();
        QTRY_VERIFY(frame()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
        QCOMPARE(frame()->frameMode(), int(CaptureFrame::WaitSelection));
        xdotool(at(area.topLeft()) << "mousedown"
                                   << "1" << at(area.center()));
        QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::Selecting));
        xdotool(at(area.bottomRight()) << "mouseup"
                                       << "1");
        QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::RecordAreaChosen));
        QCOMPARE(frame()->selection(), area);

        RecordsButtonMenu *menu = frame()->recordMenu();
        QTRY_VERIFY(menu->isVisible());
        auto *clock = new StillClock;
        menu->startButton()->setCountdownClock(clock);
        QPushButton *cancel = frame()->cancelButton();
        QVERIFY(cancel->isVisible());
        const QRect controls = inOverlay(frame()->controlsWidget());
        const QRect placed = menu->geometry();
        const QString where = QStringLiteral("menu (%1,%2 %3x%4), controls (%5,%6 %7x%8)")
                                  .arg(placed.x())
                                  .arg(placed.y())
                                  .arg(placed.width())
                                  .arg(placed.height())
                                  .arg(controls.x())
                                  .arg(controls.y())
                                  .arg(controls.width())
                                  .arg(controls.height());
        QVERIFY2(!placed.intersects(controls), qPrintable(where));
        QVERIFY2(frame()->rect().contains(placed), qPrintable(where));
        QCOMPARE(placed.left(), area.left());
        QCOMPARE(placed.width(), area.width());
        // Its own place: under the selection, or inside at its bottom near the screen's.
        const bool inside = 1079 <= area.bottom() + uiMetric(50);
        const int ownTop =
            inside ? qMin(area.bottom(), 1078) - placed.height() : area.bottom() + uiMetric(10);
        if (!inTheWay)
            QCOMPARE(placed.top(), ownTop);
        else if (position >= 2)
            QCOMPARE(placed.bottom(), controls.top() - 1);
        else
            QCOMPARE(placed.top(), controls.bottom() + 1);

        // Every button of both takes the press at its middle.
        QList<QWidget *> buttons{cancel};
        for (QWidget *b : QList<QWidget *>{menu->microphoneButton(), menu->intervalButton(),
                                           menu->galleryButton(), menu->startButton()}) {
            QVERIFY(b->isVisible());
            buttons << b;
        }
        for (QWidget *b : buttons) {
            QWidget *hit = frame()->childAt(inOverlay(b).center());
            QVERIFY2(hit == b || b->isAncestorOf(hit),
                     qPrintable(where + " " + b->metaObject()->className() + " under " +
                                (hit ? hit->metaObject()->className() : "nothing")));
        }

        // The screen shows the red disc whole, as the button paints it on its own.
        StartRecordButton *record = menu->startButton();
        const QRect disc = ProgramDriver::colourBounds(record->grab().toImage(), recordRed)
                               .translated(inOverlay(record).topLeft());
        QVERIFY(disc.width() > 4);
        QTRY_COMPARE(ProgramDriver::colourBounds(screenImage(), recordRed), disc);

        // Its hint covers neither the menu nor the controls.
        ButtonsHints *hint = frame()->buttonsHint();
        xdotool(at(area.center()));
        QTRY_VERIFY(!hint->isVisible());
        xdotool(at(disc.center()));
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(!hint->geometry().intersects(placed));
        QVERIFY(!hint->geometry().intersects(controls));

        xdotool(at(disc.center()) << "click"
                                  << "1");
        QTRY_VERIFY(clock->isActive());
        clock->stop();
    }

    // The pointer resting on the red record button shows its hint on the screen, clear
    // of Cancel and the other corner controls and of the menu, wherever the controls are.
    void recordHintOnScreenClearOfControls_data() { hintAreas(true); }

    void recordHintOnScreenClearOfControls()
    {
        QFETCH(QRect, area);
        QFETCH(int, position);
        settings()->setRecordingControlsPosition(position);
        recordArea(area);
        QCOMPARE(frame()->selection(), area);
        QVERIFY(frame()->cancelButton()->isVisible());
        checkHintOf(frame()->recordMenu(), frame()->recordMenu()->startButton());
    }

    // The same for the screenshot tool menu, resting on the button of the longest hint.
    // Its overlay keeps only an empty box in the controls' corner, so each area is tried
    // at one corner.
    void toolHintOnScreenClearOfControls_data() { hintAreas(false); }

    void toolHintOnScreenClearOfControls()
    {
        QFETCH(QRect, area);
        QFETCH(int, position);
        settings()->setRecordingControlsPosition(position);
        editArea(area);
        ScreenshotsButtonMenu *menu = frame()->toolMenu();
        const QList<ScreenButton *> buttons = menu->buttons();
        ScreenButton *longest = *std::max_element(
            buttons.cbegin(), buttons.cend(),
            [](ScreenButton *a, ScreenButton *b) { return a->hint().size() < b->hint().size(); });
        checkHintOf(menu, longest);
    }

    // A closed video overlay is kept for the next opening: its recording menu goes with it
    // and comes back only once placed for the new opening, also on the same area.
    void reopenedOverlayPlacesItsRecordMenu()
    {
        const QRect first(400, 300, 500, 300);
        recordArea(first);
        RecordsButtonMenu *menu = frame()->recordMenu();
        QTRY_VERIFY(menu->isVisible());
        QPointer<CaptureFrame> kept = frame();
        cleanup();
        QVERIFY(kept);
        QVERIFY(!menu->isVisibleTo(kept));
        for (const QRect &area : {QRect(300, 200, 700, 300), QRect(300, 200, 700, 300)}) {
            recordArea(area);
            QCOMPARE(frame(), kept.data());
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(menu->geometry().topLeft(), QPoint(area.left(), area.bottom() + uiMetric(10)));
            QCOMPARE(menu->width(), area.width());
            cleanup();
        }
    }

    // The tool buttons show the current tool pressed, never an action button; colour mode
    // shows swatches and a chosen colour goes to the tool's setting, except for the
    // pixelator, which has none.
    void buttonsFollowTheToolAndColours()
    {
        editArea(QRect(300, 200, 400, 300));
        CaptureFrame *f = frame();
        for (int i = 0; i < 9; ++i)
            QVERIFY2(!button(i)->isChecked(), qPrintable(QString::number(i)));
        f->onArrow(true);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(button(i)->isChecked(), i == 1);
        f->onLine(true);
        QVERIFY(button(2)->isChecked() && !button(1)->isChecked());

        f->onColor();
        for (int i = 0; i < 9; ++i)
            QCOMPARE(button(i)->state(), ScreenButton::ColorState);
        f->onColorSelected(QColor(1, 2, 3));
        QCOMPARE(settings()->lineColor(), QColor(1, 2, 3));
        QCOMPARE(f->lineColor(), QColor(1, 2, 3));
        QCOMPARE(button(0)->state(), ScreenButton::ToolState);
        QVERIFY(button(2)->isChecked());

        const QColor rectangle = settings()->rectangleColor();
        f->onPixelator(true);
        f->onColor();
        f->onColorSelected(QColor(9, 9, 9));
        QCOMPARE(settings()->rectangleColor(), rectangle);
        QVERIFY(button(5)->isChecked());

        // Without a tool in Editing there is no colour to choose.
        f->onPixelator(false);
        f->onColor();
        QCOMPARE(button(0)->state(), ScreenButton::ToolState);
    }

    // The context menu's tools leave colour mode and pick the tool; Cancel closes.
    void contextMenuActs()
    {
        editArea(QRect(300, 200, 400, 300));
        QPointer<CaptureFrame> f = frame();
        // A right click inside the selection opens it at the pointer.
        xdotool(at({500, 350}) << "click"
                               << "3");
        QTRY_VERIFY(f->contextMenu()->isVisible());
        QCOMPARE(inOverlay(f->contextMenu()).topLeft(), QPoint(500, 350) - QPoint(2, 2));
        const QList<QAction *> actions = f->contextMenu()->actions();
        QStringList texts;
        for (QAction *a : actions)
            texts << a->text();
        QCOMPARE(texts, (QStringList{"Save", "Copy to clipboard", "Share", "Rectangle", "Arrow",
                                     "Line", "Text", "Draw", "Pixelator", "Cancel"}));
        f->onArrow(true);
        f->onColor();
        // The tool picked by clicking its entry; no tool was chosen when the menu opened.
        QMenu *menu = f->contextMenu();
        xdotool(at(menu->mapToGlobal(menu->actionGeometry(actions.at(7)).center())) << "click"
                                                                                    << "1");
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(int(f->drawingMode()), int(Drawer::PolylineMode));
        QCOMPARE(button(0)->state(), ScreenButton::ToolState);
        QVERIFY(button(4)->isChecked());
        actions.at(9)->trigger();
        QTRY_VERIFY(f.isNull());
    }

    // The open-gallery target shows in screenshot mode while no region is chosen, and
    // only with a recent capture; entering it opens the strip.
    void openGalleryTarget()
    {
        Globals::instance()->setLastSelectedArea(QRect(300, 200, 400, 300), false);
        openFromTray();
        QVERIFY(!frame()->openGalleryTarget()->isVisible());
        cleanup();

        QPixmap capture(QSize(80, 60));
        capture.fill(Qt::red);
        Globals::instance()->cacheManager()->push(capture, capture.rect());
        Globals::instance()->setLastSelectedArea(QRect(300, 200, 400, 300), false);
        openFromTray();
        QWidget *target = frame()->openGalleryTarget();
        QTRY_VERIFY(target->isVisible());
        QCOMPARE(inOverlay(target), QRect(0, 1080 - uiMetric(5), 1920, uiMetric(5)));
        xdotool(at({900, 1078}));
        QTRY_VERIFY(frame()->galleryStrip()->isVisible());
        QCOMPARE(inOverlay(frame()->galleryStrip()).bottom(), 1079);
        xdotool(at({700, 1040}));
        QTest::qWait(scaledMs(100));
        xdotool(at({900, 400}));
        QTRY_VERIFY(!frame()->galleryStrip()->isVisible());

        frame()->changeModeAfterRegionSelection();
        QVERIFY(!target->isVisible());
        cleanup();
        recordArea(QRect(400, 300, 500, 300));
        QVERIFY(!frame()->openGalleryTarget()->isVisible());
    }

private:
    QTemporaryDir m_dir;
    Backdrop m_backdrop;
};

TAVO_TEST_MAIN(TestCaptureControls)
#include "tst_capturecontrols.moc"
