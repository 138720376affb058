#include "capture_frame/hintplacement.h"
#include "capture_frame/recordmenuarea.h"
#include "capture_frame/workarea.h"

#include <QtTest>
#include "testmain.h"

// The recording menu's area over one or more screens, the answer kept for a selection
// on one desktop, the work area read from an "xprop" answer, and where a button's hint
// goes around its menu.
namespace {

ScreenFacts screen(const QRect &g)
{
    ScreenFacts f;
    f.geometry = g;
    f.availableGeometry = g;
    return f;
}

const QRect fullHd(0, 0, 1920, 1080);
const QRect rightHd(1920, 0, 1920, 1080);
const QRect rightSmall(1920, 0, 1280, 720);

} // namespace

Q_DECLARE_METATYPE(QList<QRect>)

class TestOverlayPlacement : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { recordmenuarea::forget(); }

    void recordMenuArea_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("inside");
        QTest::newRow("one screen") << QList<QRect>{fullHd} << QRect(400, 300, 600, 300)
                                    << QRect(400, 300, 600, 300) << false;
        QTest::newRow("one screen, near its bottom")
            << QList<QRect>{fullHd} << QRect(400, 700, 600, 380)
            << QRect(QPoint(400, 700), QPoint(999, 1078)) << true;
        QTest::newRow("on the second screen")
            << QList<QRect>{fullHd, rightHd} << QRect(2000, 100, 400, 300)
            << QRect(2000, 100, 400, 300) << false;
        QTest::newRow("across a taller and a shorter screen")
            << QList<QRect>{fullHd, rightSmall} << QRect(1800, 500, 400, 300)
            << QRect(QPoint(1800, 500), QPoint(2199, 718)) << true;
        QTest::newRow("across two equal screens")
            << QList<QRect>{fullHd, rightHd} << QRect(1800, 500, 400, 300)
            << QRect(QPoint(1800, 500), QPoint(2199, 799)) << false;
    }

    void recordMenuArea()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, selection);
        QFETCH(QRect, area);
        QFETCH(bool, inside);
        QList<ScreenFacts> facts;
        QRect overlay;
        for (const QRect &g : screens) {
            facts << screen(g);
            overlay |= g;
        }
        const recordmenuarea::Placement p =
            recordmenuarea::compute(selection, overlay, facts, 1, 50);
        QCOMPARE(p.area, area);
        QCOMPARE(p.inside, inside);
    }

    // The kept answer is handed back for the same selection on the same desktop only.
    void keptAnswerFollowsTheDesktop()
    {
        const QRect selection(1800, 500, 400, 300);
        const QList<ScreenFacts> two{screen(fullHd), screen(rightSmall)};
        bool reused = true;
        const auto first =
            recordmenuarea::kept(selection, fullHd | rightSmall, two, 1, 50, &reused);
        QVERIFY(!reused);
        recordmenuarea::kept(selection, fullHd | rightSmall, two, 1, 50, &reused);
        QVERIFY(reused);

        const QList<ScreenFacts> changed{screen(fullHd), screen(rightHd)};
        const auto after =
            recordmenuarea::kept(selection, fullHd | rightHd, changed, 1, 50, &reused);
        QVERIFY(!reused);
        QCOMPARE(first.area.bottom(), 718);
        QCOMPARE(after.area.bottom(), 799);
        recordmenuarea::kept(selection.translated(5, 0), fullHd | rightHd, changed, 1, 50, &reused);
        QVERIFY(!reused);
    }

    // A hint of 130x30 with a gap of 5 to its menu; the controls in a corner are 124x46.
    void hintPlacement_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<QPoint>("usual");
        QTest::addColumn<QList<QRect>>("controls");
        QTest::addColumn<QPoint>("placed");
        const QList<QRect> one{fullHd};
        const QRect topLeft(0, 0, 124, 46);
        const QRect bottomLeft(0, 1034, 124, 46);
        const QRect bottomRight(1796, 1034, 124, 46);
        const QList<QRect> shortScreen{QRect(0, 0, 1920, 100)};
        QTest::newRow("the usual spot") << one << QRect(400, 610, 600, 40) << QPoint(400, 655)
                                        << QList<QRect>{bottomLeft} << QPoint(400, 655);
        QTest::newRow("usual below the screen: over the menu")
            << one << QRect(0, 1010, 1801, 40) << QPoint(0, 1055) << QList<QRect>{topLeft}
            << QPoint(0, 975);
        QTest::newRow("usual on Cancel: over the menu")
            << one << QRect(0, 970, 1801, 40) << QPoint(0, 1015) << QList<QRect>{bottomLeft}
            << QPoint(0, 935);
        QTest::newRow("menu moved under top controls: under it")
            << one << QRect(0, 46, 1920, 40) << QPoint(0, 85) << QList<QRect>{topLeft}
            << QPoint(0, 91);
        QTest::newRow("menu moved over bottom-right controls: under it, beside them")
            << one << QRect(0, 994, 1920, 40) << QPoint(0, 994) << QList<QRect>{bottomRight}
            << QPoint(0, 1039);
        QTest::newRow("past the right edge: moved in")
            << one << QRect(1700, 500, 219, 40) << QPoint(1800, 545) << QList<QRect>{}
            << QPoint(1790, 545);
        QTest::newRow("past the left edge: moved in")
            << one << QRect(0, 500, 300, 40) << QPoint(-40, 545) << QList<QRect>{}
            << QPoint(0, 545);
        QTest::newRow("no room under or over: right of the menu")
            << shortScreen << QRect(0, 30, 600, 40) << QPoint(0, 85) << QList<QRect>{}
            << QPoint(605, 35);
        QTest::newRow("no room under, over or right: left of the menu")
            << shortScreen << QRect(1400, 30, 520, 40) << QPoint(1400, 85) << QList<QRect>{}
            << QPoint(1265, 35);
        QTest::newRow("every spot covers something: the first on the screen")
            << QList<QRect>{QRect(0, 0, 300, 300)} << QRect(0, 0, 300, 300) << QPoint(0, 20)
            << QList<QRect>{} << QPoint(0, 20);
        QTest::newRow("no spot on a screen: the usual one")
            << QList<QRect>{QRect(0, 0, 300, 40)} << QRect(0, 0, 300, 40) << QPoint(0, 55)
            << QList<QRect>{} << QPoint(0, 55);
        QTest::newRow("below the shorter screen: over the menu")
            << QList<QRect>{fullHd, rightSmall} << QRect(2000, 680, 600, 39) << QPoint(2000, 735)
            << QList<QRect>{} << QPoint(2000, 645);
        QTest::newRow("across two screens: moved onto the first")
            << QList<QRect>{fullHd, rightSmall} << QRect(1700, 600, 500, 40) << QPoint(1850, 655)
            << QList<QRect>{} << QPoint(1790, 655);
    }

    void hintPlacement()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, menu);
        QFETCH(QPoint, usual);
        QFETCH(QList<QRect>, controls);
        QFETCH(QPoint, placed);
        hintplacement::Request r;
        r.menu = menu;
        r.hint = QSize(130, 30);
        r.usual = usual;
        r.screens = screens;
        r.controls = controls;
        r.gap = 5;
        QCOMPARE(hintplacement::place(r), placed);
    }

    void workArea_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("position");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("area");
        const QByteArray top = "_NET_WORKAREA(CARDINAL) = 0, 30, 1920, 1050";
        const QByteArray bottom = "_NET_WORKAREA(CARDINAL) = 0, 0, 1920, 1040";
        QTest::newRow("top panel, top corner")
            << top << 0 << fullHd << 1.0 << QRect(0, 30, 1920, 1050);
        QTest::newRow("top panel, bottom corner") << top << 2 << fullHd << 1.0 << fullHd;
        QTest::newRow("bottom panel, bottom corner")
            << bottom << 3 << fullHd << 1.0 << QRect(0, 0, 1920, 1040);
        QTest::newRow("bottom panel, top corner") << bottom << 1 << fullHd << 1.0 << fullHd;
        QTest::newRow("device pixels at 1.5")
            << QByteArray("_NET_WORKAREA(CARDINAL) = 0, 45, 1920, 1035") << 1
            << QRect(0, 0, 1280, 720) << 1.5 << QRect(0, 30, 1280, 690);
        QTest::newRow("several desktops: the first")
            << QByteArray("_NET_WORKAREA(CARDINAL) = 0, 30, 1920, 1050, 0, 0, 1920, 1080") << 0
            << fullHd << 1.0 << QRect(0, 30, 1920, 1050);
        QTest::newRow("nothing") << QByteArray() << 0 << fullHd << 1.0 << fullHd;
        QTest::newRow("not found")
            << QByteArray("_NET_WORKAREA:  not found.") << 0 << fullHd << 1.0 << fullHd;
        QTest::newRow("no numbers") << QByteArray("x = a, b, c, d") << 0 << fullHd << 1.0 << fullHd;
        QTest::newRow("larger span")
            << QByteArray("x = 0, 30, 1920, 2000") << 0 << fullHd << 1.0 << fullHd;
        QTest::newRow("negative height")
            << QByteArray("x = 0, 30, 1920, -5") << 0 << fullHd << 1.0 << fullHd;
    }

    void workArea()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, position);
        QFETCH(QRect, geometry);
        QFETCH(double, ratio);
        QFETCH(QRect, area);
        QCOMPARE(WorkArea::adjusted(geometry, geometry, position, answer, ratio), area);
    }
};

TAVO_TEST_MAIN(TestOverlayPlacement)
#include "tst_overlayplacement.moc"
