// The ticket property pickers, their row delegate and models, and the tag grid.
#include "picturetestkit.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/user.h"
#include "model/userscache.h"
#include "widgets/comboboxassignmodel.h"
#include "widgets/comboboxpropertydelegate.h"
#include "widgets/comboboxticketproperty.h"
#include "widgets/comboboxwatchersmodel.h"
#include "widgets/customqlistview.h"
#include "widgets/dropcustom.h"
#include "widgets/dropproperty.h"
#include "widgets/dropwatchers.h"
#include "widgets/pixmaputils.h"
#include "widgets/ticketcategorycomboboxdelegate.h"
#include "widgets/ticketcategorytableview.h"

#include <QJsonArray>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {

const QString longName = QString(500, QChar('W'));
const QString htmlName = QStringLiteral("<b>Bold</b> &amp; <i>x</i>");

QStringList rows(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << QStringLiteral("Row %1").arg(i);
    return texts;
}

QPoint rowCentre(QListView *list, int row)
{
    return list->visualRect(list->model()->index(row, 0)).center();
}

// A picker as its users open it: deleted on close, model parented to it.
template <typename Drop> Drop *openDrop(QAbstractItemModel *model, int current, int itemHeight = 30)
{
    auto *drop = new Drop;
    drop->setAttribute(Qt::WA_DeleteOnClose);
    model->setParent(drop);
    drop->setModel(model);
    drop->setItemHeight(itemHeight);
    drop->setCurrentRow(current);
    drop->showDrop(QPoint(300, 600), 240);
    return drop;
}

QStringListModel *strings(int n)
{
    return new QStringListModel(rows(n));
}

} // namespace

class TestPropertyPickers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void customChoice_data();
    void customChoice();
    void escapeClosesCustomPicker();
    void priorityKeys_data();
    void priorityKeys();
    void heightAndPlacement_data();
    void heightAndPlacement();
    void itemHeightSetsTheFont_data();
    void itemHeightSetsTheFont();
    void watcherPresses();
    void hiddenWatcherPickerCloses();
    void hoverCursor();
    void assignModelRows();
    void watchersModelRows();
    void priorityModelRows();
    void delegateFillsAndPens();
    void delegateElidesNamesAsText();
    void tagGridKeys_data();
    void tagGridKeys();
    void tagGridWidth();
    void tagCellPaint();

private:
    StandInService m_service;
};

void TestPropertyPickers::initTestCase()
{
    PictureTestKit::setUp();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    const QJsonArray users{
        QJsonObject{{"id", 3}, {"id_company", 7}, {"name", "Ann Lee"}},
        QJsonObject{{"id", 4}, {"id_company", 7}, {"name", htmlName}},
        QJsonObject{{"id", 5}, {"id_company", 7}, {"name", longName}},
    };
    QVERIFY(m_service.script("GET", "/users/by-project",
                             Reply::withJson(200, QJsonObject{{"users", users}})));
    UsersCache *cache = Globals::instance()->usersCache();
    cache->reloadUsers(7);
    QTRY_VERIFY_WITH_TIMEOUT(!cache->isLoading(), scaledMs(5000));
    QVERIFY(cache->contains(3) && cache->contains(5));
}

void TestPropertyPickers::cleanupTestCase()
{
    Globals::instance()->shutdown();
    m_service.stop();
}

void TestPropertyPickers::customChoice_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("emits");
    QTest::newRow("another row") << 0 << 2 << true;
    QTest::newRow("the current row") << 1 << 1 << false;
    QTest::newRow("no current row") << -1 << 0 << true;
}

void TestPropertyPickers::customChoice()
{
    QFETCH(int, current);
    QFETCH(int, clicked);
    QFETCH(bool, emits);
    QPointer<DropCustom> drop = openDrop<DropCustom>(strings(3), current);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    QSignalSpy index(drop.data(), &DropBase::currentIndexChanged);
    QSignalSpy text(drop.data(), &DropBase::currentTextChanged);
    QTest::mouseClick(drop->view()->viewport(), Qt::LeftButton, {},
                      rowCentre(drop->view(), clicked));
    QCOMPARE(index.size(), emits ? 1 : 0);
    QCOMPARE(text.size(), emits ? 1 : 0);
    if (emits) {
        QCOMPARE(index.first().value(0).toInt(), clicked);
        QCOMPARE(text.first().value(0).toString(), QStringLiteral("Row %1").arg(clicked));
    }
    QTRY_VERIFY(drop.isNull());
}

void TestPropertyPickers::escapeClosesCustomPicker()
{
    QPointer<DropCustom> drop = openDrop<DropCustom>(strings(3), 0);
    QSignalSpy index(drop.data(), &DropBase::currentIndexChanged);
    QTest::keyClick(drop->view(), Qt::Key_Down);
    QTest::keyClick(drop->view(), Qt::Key_Escape);
    QTRY_VERIFY(drop.isNull());
    QCOMPARE(index.size(), 0);
}

void TestPropertyPickers::priorityKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row"); // -1: nothing happens
    QTest::newRow("Alt+8") << int(Qt::Key_8) << int(Qt::AltModifier) << 0;
    QTest::newRow("Alt+3") << int(Qt::Key_3) << int(Qt::AltModifier) << 5;
    QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << 7;
    QTest::newRow("Alt+9") << int(Qt::Key_9) << int(Qt::AltModifier) << -1;
    QTest::newRow("Alt+0") << int(Qt::Key_0) << int(Qt::AltModifier) << -1;
    QTest::newRow("Ctrl+Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier | Qt::ControlModifier)
                                << -1;
    QTest::newRow("plain 1") << int(Qt::Key_1) << int(Qt::NoModifier) << -1;
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << -1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << -1;
}

void TestPropertyPickers::priorityKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QPointer<DropProperty> drop = openDrop<DropProperty>(new ComboBoxTicketProperty, 2);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    QSignalSpy index(drop.data(), &DropBase::currentIndexChanged);
    QTest::keyClick(drop->view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (row == -1) {
        QTest::qWait(50);
        QVERIFY(!drop.isNull());
        QVERIFY(drop->isVisible());
        QCOMPARE(index.size(), 0);
        QCOMPARE(drop->view()->currentIndex().row(), 2);
        drop->close();
        QTRY_VERIFY(drop.isNull());
        return;
    }
    QCOMPARE(index.size(), 1);
    QCOMPARE(index.first().value(0).toInt(), row);
    QTRY_VERIFY(drop.isNull());
}

void TestPropertyPickers::heightAndPlacement_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("shownRows");
    QTest::addColumn<bool>("up");
    QTest::newRow("3 rows, up") << 3 << 3 << true;
    QTest::newRow("16 rows, down") << 16 << 16 << false;
    QTest::newRow("20 rows scroll") << 20 << 16 << true;
    QTest::newRow("1000 rows scroll") << 1000 << 16 << true;
    QTest::newRow("empty") << 0 << 0 << true;
}

void TestPropertyPickers::heightAndPlacement()
{
    QFETCH(int, rows);
    QFETCH(int, shownRows);
    QFETCH(bool, up);
    auto *drop = new DropCustom;
    drop->setAttribute(Qt::WA_DeleteOnClose);
    auto *model = strings(rows);
    model->setParent(drop);
    drop->setModel(model);
    drop->setItemHeight(30);
    const QPoint anchor(200, 700);
    drop->showDrop(anchor, 180, up);
    const QMargins frame = drop->view()->contentsMargins();
    // The margins, m(5), and the bottom edge of row shownRows - 1 (-1 for none).
    const int expected = frame.top() + frame.bottom() + 2 + uiMetric(5) + shownRows * 30 - 1;
    QCOMPARE(drop->height(), expected);
    QCOMPARE(drop->width(), 180);
    QCOMPARE(drop->pos(), up ? QPoint(200, 700 - expected) : anchor);
    if (rows > 16) {
        QTRY_VERIFY(drop->view()->verticalScrollBar()->maximum() > 0);
        drop->view()->scrollToBottom();
        QTRY_VERIFY(drop->view()->viewport()->rect().contains(
            drop->view()->visualRect(model->index(rows - 1, 0))));
    } else if (rows > 0) {
        // Every row fits.
        QVERIFY(drop->view()->viewport()->rect().contains(
            drop->view()->visualRect(model->index(rows - 1, 0))));
    }
    drop->close();
}

void TestPropertyPickers::itemHeightSetsTheFont_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("50") << 50 << 17;
    QTest::newRow("30") << 30 << 10;
    QTest::newRow("28") << 28 << 10;
}

void TestPropertyPickers::itemHeightSetsTheFont()
{
    QFETCH(int, height);
    QFETCH(int, pixelSize);
    DropCustom drop;
    drop.setItemHeight(height);
    QCOMPARE(drop.view()->font().pixelSize(), pixelSize);
    QCOMPARE(drop.delegate()->itemHeight(), height);
    QCOMPARE(drop.textWidth("RESOLVED"),
             QFontMetrics(drop.view()->font()).horizontalAdvance("RESOLVED"));
}

void TestPropertyPickers::watcherPresses()
{
    auto *model = new ComboBoxWatchersModel;
    model->setUsers({0, 3, 4, 5});
    model->setExcludedUsers({4});
    QPointer<DropWatchers> drop = openDrop<DropWatchers>(model, 0);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    QSignalSpy adds(model, &ComboBoxWatchersModel::usersAdd);
    QSignalSpy dels(model, &ComboBoxWatchersModel::usersDel);
    QListView *view = drop->view();
    // The header row takes no press.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 0));
    QCOMPARE(adds.size() + dels.size(), 0);
    QVERIFY(!drop->isToggled());
    // A press toggles at once: a watcher stops watching.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 1));
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds.first().value(0).toInt(), 3);
    QCOMPARE(view->currentIndex().row(), 0);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 1));
    // Until the answer, further presses are ignored.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 3));
    QCOMPARE(adds.size() + dels.size(), 1);
    drop->setExcludedUsers({3, 4});
    QVERIFY(!drop->isToggled());
    QCOMPARE(model->excludedUsers(), QList<int>({3, 4}));
    // An excluded user starts watching.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 2));
    QCOMPARE(dels.size(), 1);
    QCOMPARE(dels.first().value(0).toInt(), 4);
    QVERIFY(drop->isVisible());
    // A press below the rows does nothing.
    drop->setExcludedUsers({3});
    QTest::mousePress(view->viewport(), Qt::LeftButton, {},
                      QPoint(5, view->viewport()->height() - 1));
    QCOMPARE(adds.size() + dels.size(), 2);
    drop->close();
    QTRY_VERIFY(drop.isNull());
}

void TestPropertyPickers::hiddenWatcherPickerCloses()
{
    auto *model = new ComboBoxWatchersModel;
    model->setUsers({0, 3});
    QPointer<DropWatchers> drop = openDrop<DropWatchers>(model, 0);
    QPointer<ComboBoxWatchersModel> alive(model);
    drop->hide();
    QTRY_VERIFY(drop.isNull());
    QVERIFY(alive.isNull());
}

void TestPropertyPickers::hoverCursor()
{
    QPointer<DropCustom> drop = openDrop<DropCustom>(strings(3), 1);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    QListView *view = drop->view();
    const auto cursorAt = [view](const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        return view->viewport()->cursor().shape();
    };
    QCOMPARE(cursorAt(rowCentre(view, 0)), Qt::PointingHandCursor);
    QCOMPARE(cursorAt(rowCentre(view, 1)), Qt::ArrowCursor);
    QCOMPARE(cursorAt(rowCentre(view, 2)), Qt::PointingHandCursor);
    QCOMPARE(cursorAt(QPoint(5, view->viewport()->height() - 1)), Qt::ArrowCursor);
    drop->close();
}

void TestPropertyPickers::assignModelRows()
{
    ComboBoxAssignModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setUsers({3, 4, 99, 0});
    model.setIconSize(24);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.users(), QList<int>({3, 4, 99, 0}));
    QCOMPARE(model.index(0).data().toString(), QString("Ann Lee"));
    // Names stay as given: the delegate draws them as text.
    QCOMPARE(model.index(1).data().toString(), htmlName);
    const QPixmap initials = model.index(0).data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(initials.size(), QSize(24, 24));
    QCOMPARE(PictureTestKit::colourAt(initials, 12, 3), QColor(0xb2, 0x22, 0x22));
    QCOMPARE(model.index(0).data(Qt::FontRole).value<QFont>(), QFont());
    // A user the cache lacks shows nothing.
    for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::FontRole)})
        QVERIFY(!model.index(2).data(role).isValid());
    // Asking made the cache load it; until then it is still unknown.
    QVERIFY(!model.index(2).data().isValid());
    QCOMPARE(model.index(3).data().toString(), QString("Nobody"));
    QCOMPARE(model.index(3).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(24, 24));
    QVERIFY(!model.index(3).data(Qt::UserRole).isValid());
    QVERIFY(!model.index(4, 0).data().isValid());
    QVERIFY(!model.index(-1, 0).data().isValid());
    model.setUsers({});
    QCOMPARE(model.rowCount(), 0);
}

void TestPropertyPickers::watchersModelRows()
{
    ComboBoxWatchersModel model;
    model.setUsers({0, 3, 4});
    model.setIconSize(16);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setExcludedUsers({4, -2, 4, 1000});
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model.index(0).data().toString(), QString("Watchers"));
    QVERIFY(model.index(0).data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(model.index(0).data(Qt::UserRole).toBool(), true);
    QVERIFY(!model.index(0).data(Qt::DecorationRole).isValid());
    const QImage watching = model.index(1).data(Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage excluded = model.index(2).data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(watching.height(), 16);
    QCOMPARE(excluded.height(), 16);
    QVERIFY(watching != excluded);
    QCOMPARE(excluded, QPixmap(":/assets/images/FontelloCheckEmpty.png")
                           .scaledToHeight(16, Qt::SmoothTransformation)
                           .toImage());
    QVERIFY(!model.index(1).data(Qt::UserRole).isValid());
    // Toggling only asks; the excluded ids stay until the answer.
    QSignalSpy adds(&model, &ComboBoxWatchersModel::usersAdd);
    QSignalSpy dels(&model, &ComboBoxWatchersModel::usersDel);
    model.toggleUser(1);
    model.toggleUser(2);
    model.toggleUser(7);
    model.toggleUser(-1);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds.first().value(0).toInt(), 3);
    QCOMPARE(dels.size(), 1);
    QCOMPARE(dels.first().value(0).toInt(), 4);
    QCOMPARE(model.excludedUsers(), QList<int>({4, -2, 4, 1000}));
}

void TestPropertyPickers::priorityModelRows()
{
    ComboBoxTicketProperty model;
    QCOMPARE(model.rowCount(), 8);
    for (int row = 0; row < 8; ++row) {
        const int priority = 8 - row;
        QCOMPARE(model.index(row).data().toString(), QStringLiteral("ALT+%1").arg(priority));
        const QPixmap icon = model.index(row).data(Qt::DecorationRole).value<QPixmap>();
        const QPixmap expected =
            PixmapUtils::svgIcon(QStringLiteral(":/assets/images/priorities/%1.svg").arg(priority),
                                 QSize(-1, uiMetric(12)), 0, qApp->devicePixelRatio());
        QCOMPARE(icon.height(), uiMetric(12));
        QCOMPARE(icon.toImage(), expected.toImage());
    }
    QVERIFY(model.index(0).data(Qt::DecorationRole).value<QPixmap>().toImage() !=
            model.index(7).data(Qt::DecorationRole).value<QPixmap>().toImage());
    QVERIFY(!model.index(8).data().isValid());
}

namespace {

QImage paintRow(const ComboBoxPropertyDelegate &delegate, const QModelIndex &index,
                QStyle::State state, const QPalette &palette = QPalette())
{
    QImage image(200, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = state | QStyle::State_Enabled;
    option.palette = palette;
    delegate.paint(&painter, option, index);
    return image;
}

// The colours of the inked pixels that are neither white nor the fill.
QSet<QRgb> inkColours(const QImage &image, QRgb fill)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c != fill && c != qRgb(255, 255, 255))
                colours.insert(c);
        }
    return colours;
}

} // namespace

void TestPropertyPickers::delegateFillsAndPens()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem("RESOLVED"));
    auto *header = new QStandardItem("Watchers");
    header->setData(true, Qt::UserRole);
    model.appendRow(header);
    const QRgb hover = qRgb(0xec, 0xec, 0xec);
    ComboBoxPropertyDelegate delegate;
    struct Case
    {
        const char *name;
        int row;
        QStyle::State state;
        bool fill;
        QRgb background;
        QRgb pen; // 0: any
    };
    const QList<Case> cases{
        {"plain", 0, QStyle::State_None, false, qRgb(255, 255, 255), 0},
        {"hovered", 0, QStyle::State_MouseOver, false, hover, 0},
        {"selected, no fill", 0, QStyle::State_Selected, false, qRgb(255, 255, 255),
         qRgb(0xbb, 0x38, 0x1d)},
        {"selected header", 1, QStyle::State_Selected, false, qRgb(255, 255, 255),
         qRgb(0x77, 0x77, 0x77)},
        {"selected, fill", 0, QStyle::State_Selected, true, hover, 0},
        {"selected and hovered, no fill", 0, QStyle::State_Selected | QStyle::State_MouseOver,
         false, qRgb(255, 255, 255), qRgb(0xbb, 0x38, 0x1d)},
    };
    for (const Case &c : cases) {
        delegate.setSelectionFill(c.fill);
        const QImage image = paintRow(delegate, model.index(c.row, 0), c.state);
        QVERIFY2(image.pixel(199, 0) == c.background, c.name);
        const QSet<QRgb> ink = inkColours(image, c.background);
        QVERIFY2(!ink.isEmpty(), c.name);
        if (c.pen)
            QVERIFY2(ink.contains(c.pen), c.name);
    }
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 321, 9);
    delegate.setItemHeight(44);
    QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(321, 44));
}

void TestPropertyPickers::delegateElidesNamesAsText()
{
    ComboBoxAssignModel model;
    model.setUsers({4, 5});
    model.setIconSize(20);
    ComboBoxPropertyDelegate delegate;
    QPalette palette;
    palette.setColor(QPalette::Text, Qt::black);
    // An HTML name is drawn as its characters: wider than the rendered markup would be.
    const QImage html = paintRow(delegate, model.index(0), QStyle::State_None, palette);
    int right = 0;
    for (int x = 0; x < html.width(); ++x)
        for (int y = 0; y < html.height(); ++y)
            if (qGray(html.pixel(x, y)) < 128)
                right = qMax(right, x);
    const QFontMetrics metrics{QFont()};
    QVERIFY2(right > uiMetric(8) + 20 + uiMetric(8) + metrics.horizontalAdvance("Bold & x"),
             qPrintable(QString::number(right)));
    // A 500-character name stays inside the row, short of its right padding.
    const QImage longRow = paintRow(delegate, model.index(1), QStyle::State_None, palette);
    for (int x = 200 - uiMetric(8) + 1; x < 200; ++x)
        for (int y = 0; y < longRow.height(); ++y)
            QVERIFY(qGray(longRow.pixel(x, y)) > 200);
}

namespace {

// Three columns of five rows; the cells listed in `empty` have no flags.
class GridModel : public QStandardItemModel
{
public:
    GridModel(int columns, const QList<QPoint> &empty = {}) : QStandardItemModel(5, columns)
    {
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < columns; ++c) {
                auto *item = new QStandardItem(QStringLiteral("tag %1-%2").arg(r).arg(c));
                if (empty.contains(QPoint(c, r)))
                    item->setFlags(Qt::NoItemFlags);
                setItem(r, c, item);
            }
    }
};

} // namespace

void TestPropertyPickers::tagGridKeys_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QPoint>("from"); // (column, row); (-1, -1) for none
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<QPoint>>("empty");
    const QPoint none(-1, -1);
    QTest::newRow("Down, none") << 3 << none << int(Qt::Key_Down) << QPoint(0, 0)
                                << QList<QPoint>();
    QTest::newRow("Down within a column")
        << 3 << QPoint(1, 2) << int(Qt::Key_Down) << QPoint(1, 3) << QList<QPoint>();
    QTest::newRow("Down from row 4 to the next column")
        << 3 << QPoint(0, 4) << int(Qt::Key_Down) << QPoint(1, 0) << QList<QPoint>();
    QTest::newRow("Down from the last cell wraps")
        << 3 << QPoint(2, 4) << int(Qt::Key_Down) << QPoint(0, 0) << QList<QPoint>();
    QTest::newRow("Down wraps with two columns")
        << 2 << QPoint(1, 4) << int(Qt::Key_Down) << QPoint(0, 0) << QList<QPoint>();
    QTest::newRow("Up from the first cell wraps")
        << 3 << QPoint(0, 0) << int(Qt::Key_Up) << QPoint(2, 4) << QList<QPoint>();
    QTest::newRow("Up from row 0 to the previous column")
        << 3 << QPoint(2, 0) << int(Qt::Key_Up) << QPoint(1, 4) << QList<QPoint>();
    QTest::newRow("Up within a column")
        << 3 << QPoint(1, 3) << int(Qt::Key_Up) << QPoint(1, 2) << QList<QPoint>();
    QTest::newRow("Up, none: lowest filled row of the last column")
        << 3 << none << int(Qt::Key_Up) << QPoint(2, 2)
        << QList<QPoint>{QPoint(2, 3), QPoint(2, 4)};
    QTest::newRow("Up, none, last column empty")
        << 3 << none << int(Qt::Key_Up) << none
        << QList<QPoint>{QPoint(2, 1), QPoint(2, 2), QPoint(2, 3), QPoint(2, 4)};
    QTest::newRow("Left is ignored")
        << 3 << QPoint(1, 1) << int(Qt::Key_Left) << QPoint(1, 1) << QList<QPoint>();
    QTest::newRow("Return is ignored")
        << 3 << QPoint(1, 1) << int(Qt::Key_Return) << QPoint(1, 1) << QList<QPoint>();
}

void TestPropertyPickers::tagGridKeys()
{
    QFETCH(int, columns);
    QFETCH(QPoint, from);
    QFETCH(int, key);
    QFETCH(QPoint, to);
    QFETCH(QList<QPoint>, empty);
    GridModel model(columns, empty);
    TicketCategoryTableView view;
    view.setModel(&model);
    if (from.x() >= 0)
        view.setCurrentIndex(model.index(from.y(), from.x()));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    const QModelIndex current = view.currentIndex();
    QCOMPARE(
        QPoint(current.isValid() ? current.column() : -1, current.isValid() ? current.row() : -1),
        to);
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    QCOMPARE(press.isAccepted(), arrow);
}

void TestPropertyPickers::tagGridWidth()
{
    QCOMPARE(TicketCategoryComboBoxDelegate::cellWidth(), 289);
    TicketCategoryComboBoxDelegate delegate;
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(289, 41));
    for (int columns : {1, 3, 5}) {
        GridModel model(columns);
        TicketCategoryTableView view;
        view.setModel(&model);
        view.resize(1000, 300);
        view.show();
        QTRY_COMPARE(view.width(), 289 * qMin(columns, 3));
        view.hide();
    }
}

void TestPropertyPickers::tagCellPaint()
{
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem(QString(300, QChar('T'))));
    auto *disabled = new QStandardItem("off");
    disabled->setFlags(Qt::NoItemFlags);
    model.setItem(0, 1, disabled);
    const auto paint = [&model](const TicketCategoryComboBoxDelegate &delegate, int column,
                                QStyle::State state) {
        QImage image(289, 41, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = state;
        option.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, option, model.index(0, column));
        return image;
    };
    const QRgb hover = qRgb(0xec, 0xec, 0xec);
    TicketCategoryComboBoxDelegate filled;
    QCOMPARE(paint(filled, 0, QStyle::State_Enabled | QStyle::State_Selected).pixel(288, 0), hover);
    QCOMPARE(paint(filled, 0, QStyle::State_Enabled | QStyle::State_MouseOver).pixel(288, 0),
             hover);
    TicketCategoryComboBoxDelegate plain(nullptr, Qt::AlignLeft | Qt::AlignVCenter, false);
    const QImage selected = paint(plain, 0, QStyle::State_Enabled | QStyle::State_Selected);
    QCOMPARE(selected.pixel(288, 0), qRgb(255, 255, 255));
    QVERIFY(inkColours(selected, qRgb(255, 255, 255)).contains(qRgb(0xbb, 0x38, 0x1d)));
    // The long name is elided inside the cell's padding.
    for (int x = 289 - uiMetric(8) + 1; x < 289; ++x)
        for (int y = 0; y < 41; ++y)
            QCOMPARE(selected.pixel(x, y), qRgb(255, 255, 255));
    // A cell without flags is not painted at all.
    const QImage off = paint(filled, 1, QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(inkColours(off, qRgb(255, 255, 255)).isEmpty());
}

TAVO_TEST_MAIN(TestPropertyPickers)
#include "tst_propertypickers.moc"
