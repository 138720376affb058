// The sliding notice and its countdown bars, on a replaced screen list.
#include "picturetestkit.h"

#include "app/screengeometry.h"
#include "widgets/animatedlabel.h"
#include "widgets/countdownwidget.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include "testmain.h"

namespace {

QScreen *const mainScreen = reinterpret_cast<QScreen *>(quintptr(0x1000));
QScreen *const leftScreen = reinterpret_cast<QScreen *>(quintptr(0x2000));

// The virtual desktop starts at the left screen, 1280 pixels left of the main one.
QList<ScreenFacts> twoScreens()
{
    return {{mainScreen, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), QSizeF(480, 270)},
            {leftScreen, QRect(-1280, 100, 1280, 1024), QRect(-1280, 100, 1280, 1024),
             QSizeF(340, 270)}};
}

// The notice's rectangle in desktop coordinates.
QRect onDesktop(const QRect &r)
{
    return r.translated(QPoint(-1280, 0));
}

QFont noticeFont()
{
    QFont f;
    f.setPixelSize(14);
    return f;
}

} // namespace

Q_DECLARE_METATYPE(QScreen *)

class TestAnimatedLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void init() { setScreenListSource(&twoScreens); }
    void cleanup() { setScreenListSource({}); }
    void construction();
    void placement_data();
    void placement();
    void nullScreenChangesNothing();
    void countdownRunsOut();
    void staysUntilStopped();
    void rollDown();
    void stopEndsAnyPhase();
    void countdownBars();
    void negativeTimes();
};

void TestAnimatedLabel::construction()
{
    AnimatedLabel notice;
    QVERIFY(notice.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(notice.holdTimer()->isSingleShot());
    QCOMPARE(notice.holdTimer()->interval(), 1000);
    QCOMPARE(notice.showAnimation()->duration(), 300);
    QCOMPARE(notice.hideAnimation()->duration(), 300);
    QVERIFY(!notice.isCountdownShown());
    // Before any timings the bars are not hidden, yet take no room in the size.
    QVERIFY(!notice.countdown()->isHidden());
    QCOMPARE(notice.countdown()->size(), QSize(19, 10));
    QCOMPARE(notice.countdown()->count(), 3);
    notice.setText(QStringLiteral("Saved"));
    notice.setLabelStyle(mainScreen);
    QCOMPARE(notice.width(), QFontMetrics(noticeFont()).boundingRect("Saved").width() + 30);
}

void TestAnimatedLabel::placement_data()
{
    QTest::addColumn<QScreen *>("screen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withCountdown");
    QTest::addColumn<int>("extra");
    const QString wide = QString(400, QLatin1Char('W'));
    QTest::newRow("main screen") << mainScreen << QStringLiteral("Recording stopped") << false
                                 << 30;
    QTest::newRow("with countdown")
        << mainScreen << QStringLiteral("Recording stopped") << true << 30 + 34;
    QTest::newRow("left screen") << leftScreen << QStringLiteral("Copied") << true << 64;
    QTest::newRow("wider than the screen") << mainScreen << wide << false << 30;
    QTest::newRow("empty text") << leftScreen << QString() << false << 30;
}

void TestAnimatedLabel::placement()
{
    QFETCH(QScreen *, screen);
    QFETCH(QString, text);
    QFETCH(bool, withCountdown);
    QFETCH(int, extra);
    AnimatedLabel notice;
    notice.setText(text);
    notice.setTimings(300, 1000, 300, withCountdown);
    notice.setLabelStyle(screen);
    const QRect textRect = QFontMetrics(noticeFont()).boundingRect(text);
    const QSize size(textRect.width() + extra, textRect.height() + 2 + 15);
    QCOMPARE(notice.size(), size);
    QCOMPARE(notice.minimumSize(), size);
    QCOMPARE(notice.maximumSize(), size);

    const QRect area = screenGeometry(screen);
    const QRect resting = onDesktop(notice.showAnimation()->startValue().toRect());
    const QRect lowered = onDesktop(notice.showAnimation()->endValue().toRect());
    QCOMPARE(resting.size(), size);
    QCOMPARE(resting.top(), area.top() + 5);
    QCOMPARE(lowered, resting.translated(0, 5));
    QVERIFY2(qAbs(resting.center().x() - area.center().x()) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(resting.center().x()).arg(area.center().x())));
    if (size.width() > area.width())
        QVERIFY(resting.left() < area.left() && resting.right() > area.right());
    QCOMPARE(notice.hideAnimation()->startValue().toRect(),
             notice.showAnimation()->endValue().toRect());
    QCOMPARE(notice.hideAnimation()->endValue().toRect(),
             notice.showAnimation()->startValue().toRect());
}

void TestAnimatedLabel::nullScreenChangesNothing()
{
    AnimatedLabel notice;
    notice.setText(QStringLiteral("Hello"));
    notice.setLabelStyle(nullptr);
    QVERIFY(!notice.showAnimation()->startValue().isValid());
    QCOMPARE(notice.maximumWidth(), QWIDGETSIZE_MAX);
}

void TestAnimatedLabel::countdownRunsOut()
{
    AnimatedLabel notice;
    notice.setText(QStringLiteral("Screenshot saved"));
    notice.setTimings(0, 750, 0, true);
    notice.setLabelStyle(mainScreen);
    const QRect resting = notice.showAnimation()->startValue().toRect();
    const QRect lowered = notice.showAnimation()->endValue().toRect();
    QCOMPARE(notice.countdown()->stepInterval(), 187);
    QCOMPARE(notice.holdTimer()->interval(), 750);
    QVERIFY(!notice.countdown()->isHidden());

    QElapsedTimer clock;
    clock.start();
    notice.start();
    QTRY_VERIFY(notice.holdTimer()->isActive());
    QVERIFY(notice.isVisible());
    QCOMPARE(notice.geometry(), lowered);
    QVERIFY(notice.countdown()->isRunning());
    QCOMPARE(notice.countdown()->count(), 3);
    QSignalSpy steps(notice.countdown()->findChild<QTimer *>(QStringLiteral("stepTimer")),
                     &QTimer::timeout);
    for (int left = 2; left >= 0; --left) {
        QVERIFY(steps.wait());
        QCOMPARE(notice.countdown()->count(), left);
    }
    // Three quarters of the hold: the last bar goes before the notice.
    QVERIFY2(clock.elapsed() >= 3 * 187 - 30, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(notice.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 3000);
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(notice.geometry(), resting);
}

void TestAnimatedLabel::staysUntilStopped()
{
    AnimatedLabel notice;
    notice.setText(QStringLiteral("Recording"));
    // A short hold first: a negative hold afterwards keeps that timer interval.
    notice.setTimings(300, 40, 300, true);
    notice.setTimings(300, -1, 300, false);
    QCOMPARE(notice.holdTimer()->interval(), 40);
    QCOMPARE(notice.countdown()->stepInterval(), 10);
    QVERIFY(notice.countdown()->isHidden());
    notice.setLabelStyle(mainScreen);
    const QRect lowered = notice.showAnimation()->endValue().toRect();
    QSignalSpy holdEnds(notice.holdTimer(), &QTimer::timeout);
    notice.start();
    QTRY_COMPARE(notice.geometry(), lowered);
    QTRY_COMPARE(holdEnds.count(), 1);
    notice.rollDown();
    QVERIFY(notice.holdTimer()->isActive());
    QVERIFY(holdEnds.wait());
    QCOMPARE(holdEnds.count(), 2);
    QTest::qWait(50);
    QCOMPARE(notice.hideAnimation()->state(), QAbstractAnimation::Stopped);
    QVERIFY(notice.isVisible());
    QCOMPARE(notice.geometry(), lowered);
    notice.stop();
    QVERIFY(!notice.isVisible());
}

void TestAnimatedLabel::rollDown()
{
    AnimatedLabel notice;
    notice.setTimings(0, 30, 0, false);
    notice.setLabelStyle(mainScreen);
    notice.rollDown();
    QVERIFY(!notice.holdTimer()->isActive());
    QVERIFY(!notice.isVisible());
    // Visible: the hold starts and the hide follows.
    notice.show();
    notice.rollDown();
    QVERIFY(notice.holdTimer()->isActive());
    QTRY_VERIFY(!notice.isVisible());
}

void TestAnimatedLabel::stopEndsAnyPhase()
{
    AnimatedLabel notice;
    notice.setTimings(300, 100, 300, true);
    notice.setLabelStyle(mainScreen);
    notice.start();
    QCOMPARE(notice.showAnimation()->state(), QAbstractAnimation::Running);
    notice.stop();
    QVERIFY(!notice.isVisible());
    QCOMPARE(notice.showAnimation()->state(), QAbstractAnimation::Stopped);
    QVERIFY(!notice.holdTimer()->isActive());
    QTest::qWait(400);
    QVERIFY(!notice.isVisible());
    QVERIFY(!notice.holdTimer()->isActive());
}

void TestAnimatedLabel::countdownBars()
{
    CountdownWidget bars;
    bars.setStepInterval(20);
    const QColor bar = AnimatedLabel::textColor();
    // Bars 5 wide with gaps of 2: at x 0, 7 and 14.
    const auto shows = [&](int x) { return PictureTestKit::colourAt(bars.grab(), x, 5) == bar; };
    QSignalSpy steps(bars.findChild<QTimer *>(QStringLiteral("stepTimer")), &QTimer::timeout);
    bars.restart();
    QVERIFY(shows(2) && shows(9) && shows(16));
    QVERIFY(!shows(6));
    QVERIFY(steps.wait());
    QCOMPARE(bars.count(), 2);
    QVERIFY(shows(2) && shows(9) && !shows(16));
    QVERIFY(steps.wait());
    QCOMPARE(bars.count(), 1);
    QVERIFY(shows(2) && !shows(9));
    QVERIFY(steps.wait());
    QCOMPARE(bars.count(), 0);
    QVERIFY(!shows(2));
    QVERIFY(!bars.isRunning());
}

void TestAnimatedLabel::negativeTimes()
{
    AnimatedLabel notice;
    notice.setTimings(-5, -20, -7, true);
    QCOMPARE(notice.showAnimation()->duration(), 0);
    QCOMPARE(notice.hideAnimation()->duration(), 0);
    QCOMPARE(notice.holdTimer()->interval(), 1000);
    QVERIFY(notice.countdown()->stepInterval() >= 0);
    notice.setLabelStyle(mainScreen);
    notice.start();
    QTRY_VERIFY(notice.countdown()->isRunning() || notice.countdown()->count() < 3);
    QTest::qWait(50);
    QVERIFY(notice.isVisible());
    notice.stop();
}

TAVO_TEST_MAIN(TestAnimatedLabel)
#include "tst_animatedlabel.moc"
