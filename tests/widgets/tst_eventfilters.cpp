#include "widgets/eventfilters.h"

#include <QAbstractEventDispatcher>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <QtTest>
#include "testmain.h"

// A widget that counts what reaches its own handlers.
class Watched : public QWidget
{
public:
    int resizes = 0;
    int presses = 0;
    int enters = 0;

protected:
    void resizeEvent(QResizeEvent *) override { ++resizes; }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void enterEvent(QEvent *) override { ++enters; }
};

class TestEventFilters : public QObject
{
    Q_OBJECT

private slots:
    void resizeCallbackThenWidget_data();
    void resizeCallbackThenWidget();
    void mouseFilterTakesItsTypeOnly();
    void mouseFilterNeverGetsNull();
    void enterAndLeaveWithEventFilter();
    void paintFilter();
    void deletedOwnerLeavesWatched();
    void nativeFilterPassesArguments();
};

void TestEventFilters::resizeCallbackThenWidget_data()
{
    QTest::addColumn<bool>("consume");
    QTest::addColumn<int>("widgetResizes");
    QTest::newRow("callback false: widget gets it") << false << 1;
    QTest::newRow("callback true: consumed") << true << 0;
}

void TestEventFilters::resizeCallbackThenWidget()
{
    QFETCH(bool, consume);
    QFETCH(int, widgetResizes);
    QObject owner;
    Watched w;
    QSize seen;
    int widgetResizesAtCallback = -1;
    auto *filter = new ResizeEventFilter(&owner, [&](QResizeEvent *e) {
        seen = e->size();
        widgetResizesAtCallback = w.resizes;
        return consume;
    });
    w.installEventFilter(filter);
    QResizeEvent e(QSize(30, 40), QSize(10, 10));
    QCoreApplication::sendEvent(&w, &e);
    QCOMPARE(seen, QSize(30, 40));
    QCOMPARE(widgetResizesAtCallback, 0);
    QCOMPARE(w.resizes, widgetResizes);
}

void TestEventFilters::mouseFilterTakesItsTypeOnly()
{
    QObject owner;
    Watched w;
    w.resize(20, 20);
    QList<QEvent::Type> seen;
    w.installEventFilter(
        new MouseEventFilter(&owner, QEvent::MouseButtonPress, [&](QMouseEvent *e) {
            seen << e->type();
            return false;
        }));
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(&w, QPoint(5, 5));
    QCOMPARE(seen, (QList<QEvent::Type>{QEvent::MouseButtonPress}));
    // The double click reaches the press handler through QWidget, not the callback.
    QCOMPARE(w.presses, 2);
}

void TestEventFilters::mouseFilterNeverGetsNull()
{
    QObject owner;
    Watched w;
    int calls = 0, nulls = 0;
    w.installEventFilter(new MouseEventFilter(&owner, QEvent::Enter, [&](QMouseEvent *e) {
        ++calls;
        if (!e)
            ++nulls;
        return true;
    }));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&w, &enter);
    QCOMPARE(nulls, 0);
    QCOMPARE(calls, 0);
    QCOMPARE(w.enters, 1); // passed on untouched
}

void TestEventFilters::enterAndLeaveWithEventFilter()
{
    QObject owner;
    Watched w;
    QList<QEvent::Type> seen;
    for (QEvent::Type type : {QEvent::Enter, QEvent::Leave}) {
        w.installEventFilter(new EventFilter(&owner, type, [&seen](QEvent *e) {
            seen << e->type();
            return e->type() == QEvent::Leave;
        }));
    }
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &enter);
    QCoreApplication::sendEvent(&w, &leave);
    QCOMPARE(seen, (QList<QEvent::Type>{QEvent::Enter, QEvent::Leave}));
    QCOMPARE(w.enters, 1);

    // Window-id changes of any object, the desktop's included.
    int changes = 0;
    QObject target;
    target.installEventFilter(new EventFilter(&owner, QEvent::WinIdChange, [&](QEvent *) {
        ++changes;
        return false;
    }));
    QEvent change(QEvent::WinIdChange);
    QCoreApplication::sendEvent(&target, &change);
    QCoreApplication::sendEvent(&target, &leave);
    QCOMPARE(changes, 1);
}

void TestEventFilters::paintFilter()
{
    QObject owner;
    QWidget w;
    w.resize(10, 10);
    QRect painted;
    w.installEventFilter(new PaintEventFilter(&owner, [&](QPaintEvent *e) {
        painted = e->rect();
        return false;
    }));
    w.grab();
    QCOMPARE(painted, QRect(0, 0, 10, 10));

    // A plain event of the paint type is not a paint event: it passes on.
    int calls = 0;
    w.installEventFilter(new PaintEventFilter(&owner, [&](QPaintEvent *) {
        ++calls;
        return true;
    }));
    QEvent bare(QEvent::Paint);
    QCoreApplication::sendEvent(&w, &bare);
    QCOMPARE(calls, 0);
}

void TestEventFilters::deletedOwnerLeavesWatched()
{
    auto *owner = new QObject;
    Watched w;
    int calls = 0;
    QPointer<ResizeEventFilter> filter = new ResizeEventFilter(owner, [&](QResizeEvent *) {
        ++calls;
        return true;
    });
    w.installEventFilter(filter);
    delete owner;
    QVERIFY(filter.isNull());
    QResizeEvent e(QSize(5, 5), QSize(1, 1));
    QCoreApplication::sendEvent(&w, &e);
    QCOMPARE(calls, 0);
    QCOMPARE(w.resizes, 1);
}

void TestEventFilters::nativeFilterPassesArguments()
{
    QByteArray seenType;
    void *seenMessage = nullptr;
    long *seenResult = nullptr;
    NativeEventFilter filter([&](const QByteArray &type, void *message, long *result) {
        seenType = type;
        seenMessage = message;
        seenResult = result;
        return type == "xcb_generic_event_t";
    });
    int message = 0;
    long result = 0;
    QVERIFY(filter.nativeEventFilter("xcb_generic_event_t", &message, &result));
    QCOMPARE(seenType, QByteArray("xcb_generic_event_t"));
    QCOMPARE(seenMessage, static_cast<void *>(&message));
    QCOMPARE(seenResult, &result);
    QVERIFY(!filter.nativeEventFilter("other", &message, &result));
}

TAVO_TEST_MAIN(TestEventFilters)
#include "tst_eventfilters.moc"
