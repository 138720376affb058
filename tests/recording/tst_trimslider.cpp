#include "picturetestkit.h"

#include "recording/trimslider.h"
#include "widgets/clickablelabel.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

namespace {
constexpr int handleW = 15; // metric 30 / 2 at the 15-pixel font
constexpr int playing = 1, paused = 2;

// What the slider told the player, as one comparable string.
struct SliderLog
{
    explicit SliderLog(TrimSlider *s)
    {
        QObject::connect(s, &TrimSlider::trimmedRange, [this](qint64 l, qint64 r) {
            seen << QStringLiteral("range %1-%2").arg(l).arg(r);
        });
        QObject::connect(s, &TrimSlider::pause,
                         [this](bool on) { seen << (on ? "pause" : "resume"); });
        QObject::connect(s, &TrimSlider::play, [this] { seen << "play"; });
    }
    QString take()
    {
        const QString text = seen.join(", ");
        seen.clear();
        return text;
    }
    QStringList seen;
};

void drag(ClickableLabel *handle, int dx)
{
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(dx, 10), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
}

void press(QWidget *w, const QPoint &at)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    QMouseEvent r(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &r);
}
} // namespace

class TestTrimSlider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void init();
    void cleanup();
    void handlesStartAtTheEnds();
    void handleBounds_data();
    void handleBounds();
    void dragGivesFullRangeAndPauses();
    void trimmedOnlyOnChange();
    void playSendsMarkedRange();
    void pausedTrimKeepsValue();
    void resizeEndsTrim();
    void wheelIgnored();
    void grooveClickJumps();
    void pressOutsideMarkedRangeIgnored();
    void trimmedPaintShowsCutParts();

private:
    TrimSlider *m_slider = nullptr;
};

void TestTrimSlider::init()
{
    m_slider = new TrimSlider(Qt::Horizontal);
    m_slider->setRange(0, 10000);
    m_slider->resize(300, 30);
    m_slider->show();
    m_slider->initTrimSlider();
    // The layout gives the bar its width after the handles exist.
    m_slider->resize(330, 30);
    QVERIFY(QTest::qWaitForWindowExposed(m_slider));
}

void TestTrimSlider::cleanup()
{
    delete m_slider;
    m_slider = nullptr;
}

void TestTrimSlider::handlesStartAtTheEnds()
{
    QCOMPARE(m_slider->height(), 30);
    QCOMPARE(m_slider->leftHandle()->geometry(), QRect(0, 0, handleW, 30));
    QCOMPARE(m_slider->rightHandle()->geometry(), QRect(330 - handleW, 0, handleW, 30));
    QCOMPARE(m_slider->focusPolicy(), Qt::NoFocus);
    QVERIFY(!m_slider->isTrimmed());
    // A second call builds nothing more.
    m_slider->initTrimSlider();
    QCOMPARE(m_slider->findChildren<ClickableLabel *>().size(), 2);
}

void TestTrimSlider::handleBounds_data()
{
    // Drags in order: "l" or "r" and the step; expected left and right x afterwards.
    QTest::addColumn<QStringList>("drags");
    QTest::addColumn<QString>("leftX");
    QTest::addColumn<QString>("rightX");
    QTest::newRow("left back at 0") << QStringList{"l-5"} << "0"
                                    << "rest";
    QTest::newRow("left forward") << QStringList{"l40"} << "40"
                                  << "rest";
    QTest::newRow("left to its limit") << QStringList{"l1000"} << "limit"
                                       << "rest";
    QTest::newRow("left limit follows right") << QStringList{"r-100", "l1000"} << "limit"
                                              << "rest-100";
    QTest::newRow("right back") << QStringList{"r-100"} << "0"
                                << "rest-100";
    QTest::newRow("right past rest") << QStringList{"r-100", "r1000"} << "0"
                                     << "rest";
    QTest::newRow("right onto the left stays") << QStringList{"r-1000"} << "0"
                                               << "rest";
    QTest::newRow("right onto a moved left stays") << QStringList{"l100", "r-1000"} << "100"
                                                   << "rest";
    QTest::newRow("right to its lowest") << QStringList{"l100", "rlowest"} << "100"
                                         << "lowest";
    QTest::newRow("right one short of its lowest stays")
        << QStringList{"l100", "rlowest-1"} << "100"
        << "rest";
}

void TestTrimSlider::handleBounds()
{
    QFETCH(QStringList, drags);
    QFETCH(QString, leftX);
    QFETCH(QString, rightX);
    for (const QString &d : qAsConst(drags)) {
        ClickableLabel *right = m_slider->rightHandle();
        ClickableLabel *left = m_slider->leftHandle();
        // "lowest": the step that puts the right handle at its lower bound.
        const int lowest = left->x() + m_slider->sliderHandleWidth() + handleW - right->x();
        const QString step = d.mid(1);
        const int dx = step == "lowest" ? lowest : step == "lowest-1" ? lowest - 1 : step.toInt();
        drag(d.startsWith('l') ? left : right, dx);
    }
    const int rest = m_slider->rightRestX();
    const int lx = m_slider->leftHandle()->x();
    const int rx = m_slider->rightHandle()->x();
    const int hw = m_slider->sliderHandleWidth();
    QVERIFY(hw > 1);
    auto expected = [&](const QString &name) {
        if (name == "rest")
            return rest;
        if (name.startsWith("rest-"))
            return rest - name.mid(5).toInt();
        if (name == "limit")
            return rx - handleW - hw - 1;
        if (name == "lowest")
            return lx + hw + handleW;
        return name.toInt();
    };
    QCOMPARE(rest, 330 - handleW);
    QCOMPARE(rx, expected(rightX));
    QCOMPARE(lx, expected(leftX));
    QVERIFY(rx >= lx + hw + handleW && rx <= rest);
}

void TestTrimSlider::dragGivesFullRangeAndPauses()
{
    SliderLog log(m_slider);
    QSignalSpy moved(m_slider, &QAbstractSlider::sliderMoved);
    drag(m_slider->leftHandle(), -3);
    QCOMPARE(log.take(), QString());
    drag(m_slider->leftHandle(), 60);
    QCOMPARE(log.take(), QString("range 0-10000, play, pause"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last().first().toInt(), m_slider->leftValue());
    QCOMPARE(m_slider->value(), m_slider->leftValue());
    QVERIFY(m_slider->leftValue() > 0);
    // Playing or paused: no play request.
    m_slider->updateTrimPos(paused);
    drag(m_slider->rightHandle(), -50);
    QCOMPARE(log.take(), QString("range 0-10000, pause"));
    QCOMPARE(m_slider->value(), m_slider->rightValue());
    // A right handle that cannot move still gives the whole range and pauses.
    drag(m_slider->rightHandle(), -1000);
    QCOMPARE(log.take(), QString("range 0-10000, pause"));
}

void TestTrimSlider::trimmedOnlyOnChange()
{
    QSignalSpy trimmed(m_slider, &TrimSlider::trimmed);
    m_slider->repaint();
    QCOMPARE(trimmed.count(), 0);
    drag(m_slider->leftHandle(), 30);
    QCOMPARE(trimmed.count(), 1);
    QCOMPARE(trimmed.last().first().toBool(), true);
    QVERIFY(m_slider->styleSheet().contains("#ff386ab3"));
    drag(m_slider->leftHandle(), 30);
    m_slider->repaint();
    QCOMPARE(trimmed.count(), 1);
    m_slider->placeTrimHandles();
    m_slider->repaint();
    QCOMPARE(trimmed.count(), 2);
    QCOMPARE(trimmed.last().first().toBool(), false);
    QVERIFY(m_slider->styleSheet().contains("#ffffff; margin"));
    m_slider->repaint();
    QCOMPARE(trimmed.count(), 2);
}

void TestTrimSlider::playSendsMarkedRange()
{
    drag(m_slider->leftHandle(), 100);
    drag(m_slider->rightHandle(), -60);
    SliderLog log(m_slider);
    m_slider->updateTrimPos(paused);
    QCOMPARE(log.take(), QString());
    m_slider->updateTrimPos(playing);
    const int left = m_slider->leftValue();
    const int right = m_slider->rightValue();
    QCOMPARE(log.take(), QStringLiteral("range %1-%2").arg(left).arg(right));
    // The values stand for the handles' places on the track.
    QVERIFY2(qAbs(left - 100 * 10000 / (330 - 2 * handleW)) < 400,
             qPrintable(QString::number(left)));
    QVERIFY(right < 10000 && right > left);
    // Untrimmed: playing sends nothing.
    m_slider->placeTrimHandles();
    m_slider->repaint();
    m_slider->updateTrimPos(playing);
    QCOMPARE(log.take(), QString());
}

void TestTrimSlider::pausedTrimKeepsValue()
{
    m_slider->setValueTrim(500);
    QCOMPARE(m_slider->value(), 500);
    drag(m_slider->leftHandle(), 50);
    const int held = m_slider->value();
    m_slider->updateTrimPos(paused);
    m_slider->setValueTrim(9000);
    QCOMPARE(m_slider->value(), held);
    m_slider->updateTrimPos(playing);
    m_slider->setValueTrim(4000);
    QCOMPARE(m_slider->value(), 4000);
}

void TestTrimSlider::resizeEndsTrim()
{
    QSignalSpy trimmed(m_slider, &TrimSlider::trimmed);
    drag(m_slider->leftHandle(), 50);
    drag(m_slider->rightHandle(), -50);
    QVERIFY(m_slider->isTrimmed());
    m_slider->resize(360, 30);
    QCOMPARE(m_slider->leftHandle()->pos(), QPoint(0, 0));
    QCOMPARE(m_slider->rightHandle()->pos(), QPoint(360 - handleW, 0));
    m_slider->repaint();
    QVERIFY(!m_slider->isTrimmed());
    QCOMPARE(trimmed.last().first().toBool(), false);
}

void TestTrimSlider::wheelIgnored()
{
    m_slider->setValue(3000);
    QWheelEvent wheel(QPointF(100, 15), QPointF(m_slider->mapToGlobal(QPoint(100, 15))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_slider, &wheel);
    QCOMPARE(m_slider->value(), 3000);
    QVERIFY(!wheel.isAccepted());
}

void TestTrimSlider::grooveClickJumps()
{
    // A plain slider, without trim handles.
    TrimSlider plain(Qt::Horizontal);
    plain.setRange(0, 1000);
    plain.resize(300, 20);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QSignalSpy moved(&plain, &QAbstractSlider::sliderMoved);
    press(&plain, QPoint(200, 10));
    QCOMPARE(moved.count(), 1);
    QVERIFY2(qAbs(plain.value() - 700) < 60, qPrintable(QString::number(plain.value())));
    press(&plain, QPoint(30, 10));
    QCOMPARE(moved.count(), 2);
    QVERIFY2(plain.value() < 150, qPrintable(QString::number(plain.value())));

    // With handles: the click lands between them.
    QSignalSpy trimMoved(m_slider, &QAbstractSlider::sliderMoved);
    m_slider->setValue(9000);
    press(m_slider, QPoint(handleW + 150, 15));
    QCOMPARE(trimMoved.count(), 1);
    QVERIFY2(qAbs(m_slider->value() - 5000) < 400, qPrintable(QString::number(m_slider->value())));
}

void TestTrimSlider::pressOutsideMarkedRangeIgnored()
{
    drag(m_slider->leftHandle(), 100);
    drag(m_slider->rightHandle(), -100);
    const int value = m_slider->value();
    QSignalSpy moved(m_slider, &QAbstractSlider::sliderMoved);
    press(m_slider, QPoint(handleW + 50, 15));
    press(m_slider, QPoint(320, 15));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(m_slider->value(), value);
}

void TestTrimSlider::trimmedPaintShowsCutParts()
{
    drag(m_slider->leftHandle(), 100);
    drag(m_slider->rightHandle(), -100);
    const QImage shot = m_slider->grab().toImage();
    // The middle line is (0 + 29) / 2: thin red marks over the cut parts.
    for (int x : {handleW + 5, handleW + 80, 330 - 100 - handleW + 25, 330 - handleW - 2})
        QCOMPARE(shot.pixelColor(x, 14), QColor(Qt::red));
    QVERIFY(shot.pixelColor(handleW + 5, 10) != QColor(Qt::red));
    // Between the handles, no red mark.
    QVERIFY(shot.pixelColor(180, 14) != QColor(Qt::red));
}

TAVO_TEST_MAIN(TestTrimSlider)
#include "tst_trimslider.moc"
