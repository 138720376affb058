// The reversed list, the ratio-keeping scroll area and the widget delegates, offscreen.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/labeldelegate.h"
#include "widgets/reversedlistwidget.h"
#include "widgets/scrollarea.h"

#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>
#include "testmain.h"

namespace {

// A delegate that was given no rendering widget.
class EmptyDelegate : public WidgetDelegate<QLabel>
{
public:
    EmptyDelegate() : WidgetDelegate<QLabel>(nullptr) {}
    void setWidgetData(QLabel *label, const QModelIndex &) const override { label->clear(); }
};

QStandardItem *row(const QString &text)
{
    return new QStandardItem(text);
}

} // namespace

class TestSpareViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAboveKeepView();
    void rowsAtBottomFollow();
    void insertedRowsFlagged();
    void resetMovesToBottom();
    void resizeAtMaximumStays();
    void secondModelDisconnectsFirst();
    void deletedModel();
    void clearDeletesWidgets();
    void messagesRead();
    void scrollAreaKeepsRatio_data();
    void scrollAreaKeepsRatio();
    void scrollAreaBarShownOnce();
    void labelDelegateEscapes();
    void labelDelegatePaints();
    void missingWidgetDrawsNothing();

private:
    TestHome m_home;
};

void TestSpareViews::initTestCase()
{
    PictureTestKit::setUp();
}

void TestSpareViews::rowsAboveKeepView()
{
    QScrollArea area;
    auto *list = new ReversedListWidget(&area, &area);
    QStandardItemModel model;
    list->setModel(&model);
    QScrollBar *bar = area.verticalScrollBar();
    bar->setRange(0, 1000);
    bar->setValue(300);
    model.insertRow(0, row("newest"));
    model.insertRow(1, row("older"));
    // The first change after the rows above moves by the growth; later ones do not.
    bar->setRange(0, 1400);
    QCOMPARE(bar->value(), 700);
    bar->setRange(0, 1600);
    QCOMPARE(bar->value(), 700);
}

void TestSpareViews::rowsAtBottomFollow()
{
    QScrollArea area;
    auto *list = new ReversedListWidget(&area, &area);
    QStandardItemModel model;
    model.appendRow(row("a"));
    list->setModel(&model);
    QScrollBar *bar = area.verticalScrollBar();
    bar->setRange(0, 1000);
    bar->setValue(200);
    model.insertRow(0, row("new"));
    bar->setRange(0, 1300);
    QCOMPARE(bar->value(), 1300);
}

void TestSpareViews::insertedRowsFlagged()
{
    QScrollArea area;
    auto *list = new ReversedListWidget(&area, &area);
    QStandardItemModel model;
    model.appendRow(row("before"));
    list->setModel(&model);
    model.appendRow(row("after"));
    QVERIFY(!model.index(0, 0).data(ReversedListWidget::InsertedRole).isValid());
    QCOMPARE(model.index(1, 0).data(ReversedListWidget::InsertedRole), QVariant(true));
}

void TestSpareViews::resetMovesToBottom()
{
    QScrollArea area;
    area.resize(200, 100);
    auto *list = new ReversedListWidget(&area);
    list->setMinimumHeight(1000);
    area.setWidget(list);
    QStandardItemModel model;
    model.appendRow(row("a"));
    list->setModel(&model);
    QPointer<QLabel> old = new QLabel("old");
    list->rowLayout()->addWidget(old);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(reset.count(), 1);
    QVERIFY(old.isNull());
    QCOMPARE(bar->value(), bar->maximum());
}

void TestSpareViews::resizeAtMaximumStays()
{
    QScrollArea area;
    area.resize(200, 100);
    auto *list = new ReversedListWidget(&area);
    list->resize(150, 1000);
    area.setWidget(list);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    const int viewport = area.viewport()->height();
    QCOMPARE(bar->maximum(), 1000 - viewport);
    bar->setValue(bar->maximum());
    list->resize(150, 1400);
    QCOMPARE(bar->maximum(), 1400 - viewport);
    QCOMPARE(bar->value(), bar->maximum());
    // Away from the bottom the value is the scroll area's business.
    bar->setValue(100);
    list->resize(150, 1600);
    QCOMPARE(bar->value(), 100);
}

void TestSpareViews::secondModelDisconnectsFirst()
{
    QScrollArea area;
    auto *list = new ReversedListWidget(&area, &area);
    QStandardItemModel first;
    QStandardItemModel second;
    list->setModel(&first);
    list->rowLayout()->addWidget(new QLabel("kept"));
    list->setModel(&second);
    first.clear();
    QCOMPARE(list->rowLayout()->count(), 1);
    first.appendRow(row("x"));
    QVERIFY(!first.index(0, 0).data(ReversedListWidget::InsertedRole).isValid());
    second.appendRow(row("y"));
    QCOMPARE(second.index(0, 0).data(ReversedListWidget::InsertedRole), QVariant(true));
    second.clear();
    QCOMPARE(list->rowLayout()->count(), 0);
}

void TestSpareViews::deletedModel()
{
    QScrollArea area;
    auto *list = new ReversedListWidget(&area, &area);
    auto *model = new QStandardItemModel;
    list->setModel(model);
    delete model;
    QVERIFY(!list->model());
    list->setUnread(true);
    QEvent any(QEvent::User);
    QCoreApplication::sendEvent(list, &any);
    list->setModel(nullptr);

    // Rows handler with a range past the model's rows.
    QStandardItemModel rows;
    rows.appendRow(row("a"));
    list->setModel(&rows);
    QMetaObject::invokeMethod(&rows, "rowsInserted", Q_ARG(QModelIndex, QModelIndex()),
                              Q_ARG(int, 0), Q_ARG(int, 5));
}

void TestSpareViews::clearDeletesWidgets()
{
    ReversedListWidget list(nullptr);
    QPointer<QLabel> a = new QLabel("a");
    list.rowLayout()->addWidget(a);
    list.rowLayout()->addStretch();
    QCOMPARE(list.rowLayout()->direction(), QBoxLayout::BottomToTop);
    list.clear();
    QVERIFY(a.isNull());
    QCOMPARE(list.rowLayout()->count(), 0);
}

void TestSpareViews::messagesRead()
{
    QScrollArea area;
    auto *list = new ReversedListWidget(&area);
    area.setWidget(list);
    QSignalSpy read(list, &ReversedListWidget::messagesRead);
    area.show();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    list->setUnread(true);
    QEvent any(QEvent::User);
    QCoreApplication::sendEvent(list, &any);
    QCOMPARE(read.count(), 0); // no model yet
    QStandardItemModel model;
    list->setModel(&model);
    QCoreApplication::sendEvent(list, &any);
    QCOMPARE(read.count(), 1);
    QVERIFY(!list->isUnread());
    QCoreApplication::sendEvent(list, &any);
    QCOMPARE(read.count(), 1);
}

void TestSpareViews::scrollAreaKeepsRatio_data()
{
    QTest::addColumn<int>("fromMax");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("toMax");
    QTest::addColumn<int>("expected");
    QTest::newRow("doubled") << 200 << 50 << 400 << 100;
    QTest::newRow("halved") << 400 << 300 << 200 << 150;
    QTest::newRow("truncated") << 300 << 100 << 200 << 66;
    QTest::newRow("beyond 32 bits") << 2000000000 << 1500000000 << 2100000000 << 1575000000;
}

void TestSpareViews::scrollAreaKeepsRatio()
{
    QFETCH(int, fromMax);
    QFETCH(int, value);
    QFETCH(int, toMax);
    QFETCH(int, expected);
    ScrollArea area;
    QScrollBar *bar = area.verticalScrollBar();
    // The first range change only stores the maximum.
    bar->setRange(0, fromMax);
    QCOMPARE(bar->value(), 0);
    bar->setValue(value);
    bar->setRange(0, toMax);
    QCOMPARE(bar->value(), expected);
}

void TestSpareViews::scrollAreaBarShownOnce()
{
    ScrollArea area;
    area.resize(200, 100);
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    content->setMinimumHeight(50);
    area.setWidget(content);
    QSignalSpy shown(&area, &ScrollArea::verticalScrollBarShown);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(!area.isVerticalScrollBarShown());
    content->setMinimumHeight(500);
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QCOMPARE(shown.at(0).at(1).toInt(), area.verticalScrollBarWidth());
    QVERIFY(area.isVerticalScrollBarShown());
    content->setMinimumHeight(600);
    QTest::qWait(20);
    QCOMPARE(shown.count(), 1);
    content->setMinimumHeight(50);
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
}

void TestSpareViews::labelDelegateEscapes()
{
    QStandardItemModel model;
    model.appendRow(row("a<b>"));
    model.appendRow(row("abc"));
    LabelDelegate delegate;
    QCOMPARE(delegate.metaObject()->superClass(), &QStyledItemDelegate::staticMetaObject);
    QLabel label;
    delegate.setWidgetData(&label, model.index(0, 0));
    QTextDocument shown;
    shown.setHtml(label.text());
    QCOMPARE(shown.toPlainText(), QString("Content: a<b>"));
    delegate.setWidgetData(&label, model.index(1, 0));
    QCOMPARE(label.text(), QString("Content: <b>abc</b>"));

    QWidget parent;
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(1, 0));
    QCOMPARE(editor->parentWidget(), &parent);
    delegate.setEditorData(editor, model.index(1, 0));
    QCOMPARE(qobject_cast<QLabel *>(editor)->text(), QString("Content: <b>abc</b>"));
}

void TestSpareViews::labelDelegatePaints()
{
    QStandardItemModel model;
    model.appendRow(row("abc"));
    LabelDelegate delegate;
    const QSize hint = delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0));
    QVERIFY(hint.width() > 0 && hint.height() > 0);
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 5, 150, 30);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    const QRect ink = PictureTestKit::inkBounds(QPixmap::fromImage(image));
    QVERIFY(!ink.isEmpty());
    QVERIFY(option.rect.contains(ink));
}

void TestSpareViews::missingWidgetDrawsNothing()
{
    QStandardItemModel model;
    model.appendRow(row("abc"));
    EmptyDelegate delegate;
    QImage image(100, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 40);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    QVERIFY(PictureTestKit::inkBounds(QPixmap::fromImage(image)).isEmpty());
    QVERIFY(delegate.sizeHint(option, model.index(0, 0)).isValid());
}

TAVO_TEST_MAIN(TestSpareViews)
#include "tst_spareviews.moc"
