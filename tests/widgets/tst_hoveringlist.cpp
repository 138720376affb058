// The hovering list, its scroll bar and the styled plain widgets, offscreen.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/hoveringlistview.h"
#include "widgets/smoothscrollbar.h"
#include "widgets/styledwidget.h"
#include "widgets/styledwidget2.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QtTest>
#include "testmain.h"

namespace {

// Rows exactly 20 pixels tall.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(100, 20);
    }
};

QStringList hoverRows(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << QString::number(i);
    return texts;
}

void sendWheel(QWidget *target, int notches)
{
    const QPoint at(10, 10);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

} // namespace

class TestHoveringList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wheelSteps();
    void keySteps_data();
    void keySteps();
    void pageStepKeepsCurrentRow();
    void otherKeysDoNothing();
    void targetFollowsMouseOnBar();
    void scrollingWindow();
    void scrollBarShownOnce();
    void cursorPerRow();
    void styledWidgetPaintsStyleSheet();
    void recentlyHidden();

private:
    // A shown list of 60 rows of 20 pixels in a 200-pixel viewport: 0..1000 per pixel.
    void makeList(HoveringListView &list, QStringListModel &model);

    TestHome m_home;
    qint64 m_now = 0;
};

void TestHoveringList::initTestCase()
{
    PictureTestKit::setUp();
}

void TestHoveringList::init()
{
    m_now = 100000;
    SmoothScrollBar::setClock([this] { return m_now; });
    SmoothScrollBar::resetKeyStep();
}

void TestHoveringList::cleanup()
{
    SmoothScrollBar::setClock({});
}

void TestHoveringList::makeList(HoveringListView &list, QStringListModel &model)
{
    model.setStringList(hoverRows(60));
    list.setItemDelegate(new RowDelegate(&list));
    list.setFrameShape(QFrame::NoFrame);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setModel(&model);
    list.resize(150, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_COMPARE(list.verticalScrollBar()->maximum(), 1000);
}

void TestHoveringList::wheelSteps()
{
    HoveringListView list;
    QStringListModel model;
    makeList(list, model);
    QScrollBar *bar = list.verticalScrollBar();
    QCOMPARE(bar, list.smoothScrollBar());
    sendWheel(list.viewport(), -1);
    QCOMPARE(bar->value(), 120);
    sendWheel(list.viewport(), -1);
    QCOMPARE(bar->value(), 240);
    bar->setValue(1000);
    // A value set from outside is not the target until a step goes through the bar.
    list.smoothScrollBar()->scroll(-1000);
    QCOMPARE(bar->value(), 1000);
    sendWheel(list.viewport(), -1);
    QCOMPARE(bar->value(), 1000);
    sendWheel(list.viewport(), 1);
    QCOMPARE(bar->value(), 880);
}

void TestHoveringList::keySteps_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("firstMove");
    QTest::addColumn<int>("secondMove");
    QTest::newRow("Up 100 ms apart") << 100 << int(Qt::Key_Up) << -50 << -150;
    QTest::newRow("Up 400 ms apart") << 400 << int(Qt::Key_Up) << -50 << -150;
    QTest::newRow("Up 401 ms apart") << 401 << int(Qt::Key_Up) << -50 << -50;
    QTest::newRow("Up 500 ms apart") << 500 << int(Qt::Key_Up) << -50 << -50;
    QTest::newRow("Down 100 ms apart") << 100 << int(Qt::Key_Down) << 50 << 150;
    QTest::newRow("PageUp twice") << 100 << int(Qt::Key_PageUp) << -800 << 0;
    QTest::newRow("PageDown twice") << 100 << int(Qt::Key_PageDown) << 800 << 0;
}

void TestHoveringList::keySteps()
{
    QFETCH(int, gapMs);
    QFETCH(int, key);
    QFETCH(int, firstMove);
    QFETCH(int, secondMove);
    SmoothScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1600);
    bar.scroll(-800);
    QCOMPARE(bar.value(), 800);
    int before = bar.value();
    bar.scrollKey(key);
    QCOMPARE(bar.value() - before, firstMove);
    m_now += gapMs;
    before = bar.value();
    bar.scrollKey(key);
    QCOMPARE(bar.value() - before, secondMove);
}

void TestHoveringList::pageStepKeepsCurrentRow()
{
    HoveringListView list;
    QStringListModel model;
    makeList(list, model);
    list.setCurrentIndex(model.index(3, 0));
    QTest::keyClick(&list, Qt::Key_PageDown);
    QCOMPARE(list.verticalScrollBar()->value(), 800);
    QCOMPARE(list.currentIndex().row(), 3);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.verticalScrollBar()->value(), 750);
    QCOMPARE(list.currentIndex().row(), 3);

    // Shorter than a page: the step still asks for metric 800, the bar clamps.
    HoveringListView small;
    QStringListModel few(hoverRows(20));
    small.setItemDelegate(new RowDelegate(&small));
    small.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    small.setModel(&few);
    small.resize(150, 200);
    small.show();
    QVERIFY(QTest::qWaitForWindowExposed(&small));
    QSignalSpy steps(small.smoothScrollBar(), &SmoothScrollBar::scrollAnimation);
    QTest::keyClick(&small, Qt::Key_PageDown);
    QCOMPARE(steps.count(), 1);
    QCOMPARE(small.verticalScrollBar()->value(), small.verticalScrollBar()->maximum());
}

void TestHoveringList::otherKeysDoNothing()
{
    HoveringListView list;
    QStringListModel model;
    makeList(list, model);
    list.setCurrentIndex(model.index(2, 0));
    QSignalSpy steps(list.smoothScrollBar(), &SmoothScrollBar::scrollAnimation);
    QSignalSpy activated(&list, &QListView::activated);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_End, Qt::Key_Home, Qt::Key_A, Qt::Key_Left})
        QTest::keyClick(&list, key);
    QCOMPARE(steps.count(), 0);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(list.verticalScrollBar()->value(), 0);
    QCOMPARE(list.currentIndex().row(), 2);
}

void TestHoveringList::targetFollowsMouseOnBar()
{
    SmoothScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.resize(16, 300);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setValue(500);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 150));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, 150));
    const int afterMouse = bar.value();
    bar.scroll(-10);
    QCOMPARE(bar.value(), afterMouse + 10);
}

void TestHoveringList::scrollingWindow()
{
    HoveringListView list;
    QStringListModel model;
    makeList(list, model);
    QVERIFY(!list.isScrolling());
    QElapsedTimer since;
    since.start();
    sendWheel(list.viewport(), -1);
    QVERIFY(list.isScrolling());
    QTRY_VERIFY_WITH_TIMEOUT(!list.isScrolling(), 2000);
    QVERIFY2(since.elapsed() >= 190, qPrintable(QString::number(since.elapsed())));
    // Steps that are not moves (at the top already) still count as scrolling.
    list.verticalScrollBar()->setValue(0);
    list.smoothScrollBar()->scroll(-0);
    QVERIFY(list.isScrolling());
}

void TestHoveringList::scrollBarShownOnce()
{
    HoveringListView list;
    QStringListModel model;
    list.setItemDelegate(new RowDelegate(&list));
    list.setModel(&model);
    list.resize(150, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy shown(&list, &HoveringListView::verticalScrollBarShown);
    for (int i = 1; i <= 30; ++i) {
        model.setStringList(hoverRows(i));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QCOMPARE(shown.at(0).at(1).toInt(), list.verticalScrollBar()->width());
    for (int i = 29; i >= 0; --i) {
        model.setStringList(hoverRows(i));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
    QTest::qWait(20);
    QCOMPARE(shown.count(), 2);
}

void TestHoveringList::cursorPerRow()
{
    HoveringListView list;
    QStandardItemModel model;
    const Qt::CursorShape shapes[] = {Qt::IBeamCursor, Qt::CrossCursor, Qt::WaitCursor,
                                      Qt::PointingHandCursor};
    for (Qt::CursorShape shape : shapes) {
        auto *item = new QStandardItem("row");
        item->setData(int(shape), Qt::UserRole + 1);
        model.appendRow(item);
    }
    model.appendRow(new QStandardItem("no shape"));
    list.setItemDelegate(new RowDelegate(&list));
    list.setModel(&model);
    list.setCursorRole(257);
    list.resize(150, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto moveTo = [&](int y) { QTest::mouseMove(list.viewport(), QPoint(20, y)); };

    // Without hover tracking no row shape applies.
    moveTo(50);
    QCOMPARE(list.cursor().shape(), Qt::ArrowCursor);
    list.onHoverChanged(true);
    moveTo(45);
    QCOMPARE(list.cursor().shape(), Qt::WaitCursor);
    moveTo(65);
    QCOMPARE(list.cursor().shape(), Qt::PointingHandCursor);
    // Within the same row the shape set by a row button stays.
    list.onButtonHoverChanged(2);
    moveTo(66);
    QCOMPARE(list.cursor().shape(), Qt::ArrowCursor);
    list.onButtonHoverChanged(1);
    moveTo(67);
    QCOMPARE(list.cursor().shape(), Qt::PointingHandCursor);
    list.setCursor(Qt::CrossCursor);
    moveTo(68);
    QCOMPARE(list.cursor().shape(), Qt::PointingHandCursor);
    moveTo(85);
    QCOMPARE(list.cursor().shape(), Qt::ArrowCursor);
    // Below the last row.
    moveTo(25);
    QCOMPARE(list.cursor().shape(), Qt::CrossCursor);
    moveTo(150);
    QCOMPARE(list.cursor().shape(), Qt::ArrowCursor);
    // A wheel over the list brings the arrow back.
    moveTo(5);
    QCOMPARE(list.cursor().shape(), Qt::IBeamCursor);
    sendWheel(list.viewport(), -1);
    QCOMPARE(list.cursor().shape(), Qt::ArrowCursor);
}

void TestHoveringList::styledWidgetPaintsStyleSheet()
{
    QWidget parent;
    parent.resize(60, 20);
    parent.setStyleSheet("QWidget#parent { background-color: #ff0000; }");
    parent.setObjectName("parent");
    auto *styled = new StyledWidget(&parent);
    styled->setGeometry(0, 0, 20, 20);
    styled->setStyleSheet("background-color: #00ff00;");
    auto *nothing = new StyledWidget2(&parent);
    nothing->setGeometry(30, 0, 20, 20);
    nothing->setStyleSheet("background-color: #00ff00;");
    const QPixmap shot = parent.grab();
    QCOMPARE(PictureTestKit::colourAt(shot, 10, 10), QColor(Qt::green));
    QCOMPARE(PictureTestKit::colourAt(shot, 40, 10), QColor(Qt::red));
}

void TestHoveringList::recentlyHidden()
{
    StyledWidget2 w;
    w.setShownDelay(150);
    QVERIFY(w.isRecentlyHidden());
    QElapsedTimer since;
    since.start();
    w.show();
    QVERIFY(w.isRecentlyHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isRecentlyHidden(), 2000);
    QVERIFY(since.elapsed() >= 140);
    w.hide();
    QVERIFY(w.isRecentlyHidden());

    // A showing that ended does not clear the flag of the next one early.
    w.show();
    QTest::qWait(100);
    w.hide();
    w.show();
    QTest::qWait(100);
    QVERIFY(w.isRecentlyHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isRecentlyHidden(), 2000);
    // Nor the flag of a hidden widget.
    w.hide();
    QTest::qWait(200);
    QVERIFY(w.isRecentlyHidden());
    w.resetHidden();
    QVERIFY(!w.isRecentlyHidden());
}

TAVO_TEST_MAIN(TestHoveringList)
#include "tst_hoveringlist.moc"
