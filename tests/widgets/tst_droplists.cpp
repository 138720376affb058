// The popup lists and their row delegates, offscreen.
#include "picturetestkit.h"
#include "testhome.h"

#include "app/screengeometry.h"
#include "widgets/comboboxiconlistviewdelegate.h"
#include "widgets/dropdown.h"
#include "widgets/dropdownicon.h"
#include "widgets/dropmic.h"
#include "widgets/hoveringlistviewdelegate.h"
#include "widgets/listviewdelegate.h"

#include <QListView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QtTest>
#include "testmain.h"

namespace {

// A style whose list views activate a row on a single click, so one click brings both
// clicked and activated.
class SingleClickStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStringList dropRows(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << QStringLiteral("Row %1").arg(i);
    return texts;
}

void clickRow(QListView *list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// The first column from the left that holds a pixel unlike the background.
int firstInkColumn(const QImage &image, QRgb background, int fromX = 0)
{
    for (int x = fromX; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

QImage paintRow(const QStyledItemDelegate &delegate, const QModelIndex &index, QStyle::State state,
                QColor fill = Qt::white)
{
    QImage image(300, 50, QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 50);
    option.state = state;
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

// One 1920 x 1080 screen; Qt's own screen only stands as its token.
void useFullHdScreen()
{
    setScreenListSource([] {
        return QList<ScreenFacts>{{QGuiApplication::primaryScreen(), QRect(0, 0, 1920, 1080),
                                   QRect(0, 0, 1920, 1040), QSizeF(510, 290)}};
    });
}

} // namespace

class TestDropLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void heightRule_data();
    void heightRule();
    void clickGivesOneChoice_data();
    void clickGivesOneChoice();
    void keyboardActivation();
    void opensUnmarked();
    void iconDropKeepsMark();
    void ownModelGoesWithOutsideModel();
    void badModels();
    void micKeptOnScreen_data();
    void micKeptOnScreen();
    void micShowsInParentCoordinates();
    void micChoice();
    void rowTextOffset_data();
    void rowTextOffset();
    void rowBackgrounds();
    void iconRow();

private:
    TestHome m_home;
};

void TestDropLists::initTestCase()
{
    PictureTestKit::setUp();
}

void TestDropLists::cleanup()
{
    setScreenListSource({});
}

void TestDropLists::heightRule_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shownRows");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("20 rows") << 20 << 16 << true;
    QTest::newRow("17 rows") << 17 << 16 << true;
    QTest::newRow("16 rows") << 16 << 16 << false;
    QTest::newRow("3 rows") << 3 << 3 << false;
    QTest::newRow("none") << 0 << 0 << false;
}

void TestDropLists::heightRule()
{
    QFETCH(int, count);
    QFETCH(int, shownRows);
    QFETCH(bool, scrolls);
    DropDown drop;
    drop.setItemHeight(30);
    drop.setStringList(dropRows(count));
    drop.showDrop(QPoint(40, 30), 200);
    QVERIFY(QTest::qWaitForWindowExposed(&drop));
    QListView *list = drop.listView();
    const QMargins frame = list->contentsMargins();
    QCOMPARE(drop.height(), frame.top() + frame.bottom() + 2 + shownRows * 30);
    QCOMPARE(drop.geometry().topLeft(), QPoint(40, 30));
    QCOMPARE(drop.width(), 200);
    QTRY_COMPARE(list->viewport()->height(), shownRows * 30);
    QCOMPARE(list->verticalScrollBar()->isVisible(), scrolls);

    // Scrolled to the end, the list opens as tall again.
    if (scrolls) {
        list->scrollToBottom();
        drop.hide();
        drop.showDrop(QPoint(40, 30), 200);
        QCOMPARE(drop.height(), frame.top() + frame.bottom() + 2 + shownRows * 30);
    }
}

void TestDropLists::clickGivesOneChoice_data()
{
    QTest::addColumn<bool>("singleClickStyle");
    QTest::newRow("double-click style") << false;
    QTest::newRow("single-click style") << true;
}

void TestDropLists::clickGivesOneChoice()
{
    QFETCH(bool, singleClickStyle);
    SingleClickStyle style;
    DropDown drop;
    if (singleClickStyle)
        drop.listView()->setStyle(&style);
    drop.setItemHeight(30);
    drop.setStringList({"All", "Open", "Closed"});
    QStringList seen;
    connect(&drop, &DropDown::currentIndexChanged, this, [&](int row) {
        seen << QStringLiteral("index %1 %2").arg(row).arg(drop.isVisible() ? "shown" : "hidden");
    });
    connect(&drop, &DropDown::currentTextChanged, this, [&](const QString &text) {
        seen << QStringLiteral("text %1 %2").arg(text, drop.isVisible() ? "shown" : "hidden");
    });
    drop.showDrop(QPoint(10, 10), 150);
    QVERIFY(QTest::qWaitForWindowExposed(&drop));
    clickRow(drop.listView(), 2);
    QCOMPARE(seen, (QStringList{"index 2 hidden", "text Closed hidden"}));
}

void TestDropLists::keyboardActivation()
{
    DropDown drop;
    drop.setStringList({"a", "b", "c"});
    QList<int> seen;
    connect(&drop, &DropDown::currentIndexChanged, this, [&](int row) { seen << row; });
    drop.showDrop(QPoint(10, 10), 150);
    QVERIFY(QTest::qWaitForWindowExposed(&drop));
    drop.listView()->setCurrentIndex(drop.listView()->model()->index(1, 0));
    emit drop.listView()->activated(drop.listView()->currentIndex());
    QCOMPARE(seen, QList<int>{1});
    QVERIFY(!drop.isVisible());
    // A selection arriving while hidden (a late signal) is no choice.
    emit drop.listView()->activated(drop.listView()->currentIndex());
    QCOMPARE(seen, QList<int>{1});
}

void TestDropLists::opensUnmarked()
{
    DropDown drop;
    drop.setStringList(dropRows(5));
    drop.showDrop(QPoint(10, 10), 150);
    QVERIFY(QTest::qWaitForWindowExposed(&drop));
    clickRow(drop.listView(), 3);
    QVERIFY(!drop.isVisible());
    QCOMPARE(drop.listView()->currentIndex().row(), 3);
    drop.showDrop(QPoint(10, 10), 150);
    QVERIFY(!drop.listView()->currentIndex().isValid());
}

void TestDropLists::iconDropKeepsMark()
{
    DropDownIcon drop;
    drop.setStringList(dropRows(5));
    drop.setCurrentIndex(2);
    drop.showDrop(QPoint(10, 10), 150);
    QVERIFY(QTest::qWaitForWindowExposed(&drop));
    QCOMPARE(drop.listView()->currentIndex().row(), 2);
    drop.setCurrentIndex(9);
    QVERIFY(!drop.listView()->currentIndex().isValid());
}

void TestDropLists::ownModelGoesWithOutsideModel()
{
    DropDown drop;
    drop.setStringList({"x", "y"});
    QPointer<QAbstractItemModel> own = drop.listView()->model();
    QVERIFY(qobject_cast<QStringListModel *>(own.data()));
    QStandardItemModel outside;
    outside.appendRow(new QStandardItem("outside"));
    drop.setModel(&outside);
    QVERIFY(own.isNull());
    QCOMPARE(drop.listView()->model(), &outside);
    drop.setStringList({"again"});
    QVERIFY(drop.listView()->model() != &outside);
    QCOMPARE(drop.listView()->model()->index(0, 0).data().toString(), QString("again"));
}

void TestDropLists::badModels()
{
    DropDown drop;
    // Shown without any model: only its margins.
    drop.showDrop(QPoint(0, 0), 100);
    const QMargins frame = drop.listView()->contentsMargins();
    QCOMPARE(drop.height(), frame.top() + frame.bottom() + 2);
    drop.hide();

    auto *outside = new QStringListModel(dropRows(4));
    drop.setModel(outside);
    delete outside;
    drop.showDrop(QPoint(0, 0), 100);
    QCOMPARE(drop.height(), frame.top() + frame.bottom() + 2);
    QList<int> seen;
    connect(&drop, &DropDown::currentIndexChanged, this, [&](int row) { seen << row; });
    emit drop.listView()->clicked(QModelIndex());
    QCOMPARE(seen, QList<int>{-1});

    DropMic mic;
    mic.setModel(nullptr);
    mic.setCurrentIndex(3);
    QCOMPARE(mic.currentIndex(), -1);
    mic.setStringList(dropRows(2));
    mic.setCurrentIndex(5);
    QCOMPARE(mic.currentIndex(), -1);
    mic.setCurrentIndex(1);
    QCOMPARE(mic.currentIndex(), 1);
}

void TestDropLists::micKeptOnScreen_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("inside") << QRect(100, 100, 200, 300) << QRect(100, 100, 200, 300);
    QTest::newRow("across the right") << QRect(1800, 500, 200, 100) << QRect(1720, 500, 200, 100);
    QTest::newRow("across the bottom") << QRect(500, 1000, 200, 300) << QRect(500, 780, 200, 300);
    QTest::newRow("across both") << QRect(1900, 1070, 200, 100) << QRect(1720, 980, 200, 100);
    QTest::newRow("flush already") << QRect(1720, 980, 200, 100) << QRect(1720, 980, 200, 100);
    QTest::newRow("taller than the screen")
        << QRect(10, 10, 100, 1500) << QRect(10, -420, 100, 1500);
    QTest::newRow("no screen there") << QRect(-500, -500, 100, 100) << QRect(-500, -500, 100, 100);
}

void TestDropLists::micKeptOnScreen()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, placed);
    useFullHdScreen();
    QCOMPARE(DropMic::keptOnScreen(wanted), placed);
}

void TestDropLists::micShowsInParentCoordinates()
{
    useFullHdScreen();
    QWidget overlay;
    overlay.setGeometry(100, 50, 1820, 1030);
    auto *mic = new DropMic(&overlay);
    QVERIFY(!mic->isWindow());
    mic->setItemHeight(40);
    mic->setStringList(dropRows(5));
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    mic->showDrop(QPoint(1850, 1000), 160, &overlay);
    QVERIFY(mic->isVisible());
    const QMargins frame = mic->listView()->contentsMargins();
    const int height = frame.top() + frame.bottom() + 2 + 5 * 40;
    const QRect global(mic->mapToGlobal(QPoint(0, 0)), mic->size());
    QCOMPARE(global, QRect(1920 - 160, 1080 - height, 160, height));
}

void TestDropLists::micChoice()
{
    QWidget overlay;
    overlay.resize(400, 400);
    auto *mic = new DropMic(&overlay);
    mic->setStringList({"Built-in", "Headset"});
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    mic->showDrop(overlay.mapToGlobal(QPoint(10, 10)), 150, &overlay);
    QStringList seen;
    connect(mic, &DropMic::currentIndexChanged, this,
            [&](int row) { seen << QString::number(row); });
    connect(mic, &DropMic::currentTextChanged, this, [&](const QString &text) { seen << text; });
    clickRow(mic->listView(), 1);
    QCOMPARE(seen, (QStringList{"1", "Headset"}));
    QVERIFY(mic->isHidden());
    QCOMPARE(mic->currentIndex(), 1);
}

void TestDropLists::rowTextOffset_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<int>("textLeft");
    QTest::newRow("no decoration") << false << 15 + 8 - 1;
    QTest::newRow("round icon") << true << 15 + 32 + 8 - 1;
}

void TestDropLists::rowTextOffset()
{
    QFETCH(bool, withIcon);
    QFETCH(int, textLeft);
    QStandardItemModel model;
    auto *item = new QStandardItem("Wide");
    if (withIcon)
        item->setData(PictureTestKit::solid(64, 64, Qt::red), Qt::DecorationRole);
    model.appendRow(item);
    HoveringListViewDelegate delegate;
    const QImage image = paintRow(delegate, model.index(0, 0), QStyle::State_None);
    const int textInk = firstInkColumn(image, qRgb(255, 255, 255), withIcon ? 15 + 32 : 0);
    QVERIFY2(textInk >= textLeft && textInk <= textLeft + 3, qPrintable(QString::number(textInk)));
    if (withIcon) {
        // A circle in the 32-pixel box that starts 15 from the left, centred on the row.
        QCOMPARE(QColor(image.pixel(15 + 16, 25)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(15, 10)), QColor(Qt::white));
        QCOMPARE(firstInkColumn(image, qRgb(255, 255, 255)) >= 15, true);
    }
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height(), 50);
}

void TestDropLists::rowBackgrounds()
{
    QStringListModel model({"row"});
    const QModelIndex index = model.index(0, 0);
    HoveringListViewDelegate light;
    ListViewDelegate dark;
    ComboBoxIconListViewDelegate icons;
    const QColor transparent(0, 0, 0, 0);
    QCOMPARE(paintRow(light, index, QStyle::State_None, transparent).pixelColor(299, 0),
             transparent);
    QCOMPARE(paintRow(light, index, QStyle::State_MouseOver).pixelColor(299, 0), QColor("#ececec"));
    QCOMPARE(paintRow(icons, index, QStyle::State_Selected).pixelColor(299, 0), QColor("#ececec"));
    QCOMPARE(paintRow(dark, index, QStyle::State_None).pixelColor(299, 0), QColor("#101010"));
    const QImage lit = paintRow(dark, index, QStyle::State_Selected);
    QCOMPARE(lit.pixelColor(299, 0), QColor("#252525"));
    // Dark rows write in white.
    bool white = false;
    for (int x = 0; x < 100 && !white; ++x)
        for (int y = 0; y < 50 && !white; ++y)
            white = lit.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
}

void TestDropLists::iconRow()
{
    QStandardItemModel model;
    auto *item = new QStandardItem(QString());
    item->setData(PictureTestKit::solid(10, 12, Qt::blue), Qt::DecorationRole);
    model.appendRow(item);
    ComboBoxIconListViewDelegate delegate;
    delegate.setItemHeight(30);
    const QImage image = paintRow(delegate, model.index(0, 0), QStyle::State_None);
    QCOMPARE(firstInkColumn(image, qRgb(255, 255, 255)), 8);
    QCOMPARE(QColor(image.pixel(17, 19)), QColor(Qt::blue));
    QCOMPARE(QColor(image.pixel(18, 25)), QColor(Qt::white));
    // Centred by its height: rows 19 to 30 of a 50-pixel row.
    QCOMPARE(QColor(image.pixel(12, 19)), QColor(Qt::blue));
    QCOMPARE(QColor(image.pixel(12, 30)), QColor(Qt::blue));
    QCOMPARE(QColor(image.pixel(12, 18)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(12, 31)), QColor(Qt::white));
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height(), 30);
}

TAVO_TEST_MAIN(TestDropLists)
#include "tst_droplists.moc"
