// The tag management panel on a real window of a private X server: real pointer moves
// and clicks (xdotool), the dialogs it opens over the window.
#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/managecategories.h"
#include "editors/managecategoriesmodel.h"
#include "editors/managecategoriesview.h"
#include "widgets/categorydialog.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/checkboxlabel.h"
#include "widgets/clickablelabel.h"

#include "processrunner.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

// Named, not anonymous: the test class has a member of this type.
namespace managecategories_test {

// Watches what reaches a widget, so a test waits for its own pointer events. A press
// close in time and place to the last case's click arrives as a double click.
class PointerLog : public QObject
{
public:
    QPoint lastMove{-1, -1};
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            lastMove = static_cast<QMouseEvent *>(event)->pos();
        else if (event->type() == QEvent::MouseButtonPress ||
                 event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        return false;
    }
};

} // namespace managecategories_test
using managecategories_test::PointerLog;

namespace {

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

const QStringList fiveNames{"bug", "ui", "docs", "api", "build"};
const QList<int> fiveWeights{4, 9, 0, 12, 3};
const QList<int> fiveIds{101, 102, 103, 104, 105};

QSet<int> asSet(const QVariant &positions)
{
    const QList<int> list = positions.value<QList<int>>();
    return QSet<int>(list.begin(), list.end());
}

} // namespace

class ManageCategoriesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fiveTagsInTwoColumns();
    void emptyCellIsInert();
    void checkSquareTogglesAndNameEdits();
    void editAndCreate();
    void blankNameStaysOpen_data();
    void blankNameStaysOpen();
    void editFollowsItsTagAcrossANewList();
    void deleteConfirmation_data();
    void deleteConfirmation();
    void secondDeleteClickClosesTheConfirmation();
    void selectAllAndEmptyList();
    void suggestedModeAndReset();
    void dialogsGoWithThePage();
    void manyTags();

private:
    // A part of the panel's form, by its object name.
    template <typename T> T *part(const char *name) const
    {
        return m_panel->findChild<T *>(QLatin1String(name));
    }
    QPoint cellCentre(int position) const;
    QPoint cellPoint(int position, int x) const;
    bool moveTo(const QPoint &viewportPoint);
    bool clickView(const QPoint &viewportPoint);
    bool clickWidget(QWidget *widget, const QPoint &at = QPoint(-1, -1));
    ManageCategoriesView *view() const { return m_panel->view(); }

    QWidget *m_window = nullptr;
    ManageCategories *m_panel = nullptr;
    PointerLog m_pointer;
};

void ManageCategoriesTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    Q_INIT_RESOURCE(tavo_assets);
    QVERIFY(QFontDatabase::addApplicationFont(":/assets/fonts/tavo-font.ttf") != -1);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    qRegisterMetaType<QList<int>>();
}

void ManageCategoriesTest::init()
{
    m_window = new QWidget;
    m_window->setGeometry(20, 20, 1000, 700);
    auto *layout = new QVBoxLayout(m_window);
    m_panel = new ManageCategories(m_window);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    Globals::instance()->setMainWindow(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_panel->setCategories(fiveNames, fiveWeights, fiveIds);
    view()->viewport()->installEventFilter(&m_pointer);
    m_pointer.lastMove = QPoint(-1, -1);
    m_pointer.presses = 0;
    QVERIFY(xdotool({"mousemove", "--sync", "1270", "1010"}));
}

void ManageCategoriesTest::cleanup()
{
    Globals::instance()->setMainWindow(nullptr);
    delete m_window;
    m_window = nullptr;
    m_panel = nullptr;
}

void ManageCategoriesTest::cleanupTestCase()
{
    Globals::instance()->shutdown();
}

QPoint ManageCategoriesTest::cellPoint(int position, int x) const
{
    const int rows = view()->model()->rowCount();
    const QRect cell = view()->visualRect(view()->model()->index(position % rows, position / rows));
    return QPoint(cell.left() + x, cell.center().y());
}

QPoint ManageCategoriesTest::cellCentre(int position) const
{
    return cellPoint(position, view()->columnWidth(0) / 2);
}

bool ManageCategoriesTest::moveTo(const QPoint &p)
{
    const QPoint global = view()->viewport()->mapToGlobal(p);
    if (!xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}))
        return false;
    return QTest::qWaitFor([&] { return m_pointer.lastMove == p; }, 3000);
}

bool ManageCategoriesTest::clickView(const QPoint &p)
{
    const int before = m_pointer.presses;
    if (!moveTo(p) || !xdotool({"click", "1"}))
        return false;
    return QTest::qWaitFor([&] { return m_pointer.presses > before; }, 3000);
}

bool ManageCategoriesTest::clickWidget(QWidget *widget, const QPoint &at)
{
    const QPoint local = at.x() < 0 ? widget->rect().center() : at;
    const QPoint global = widget->mapToGlobal(local);
    PointerLog log;
    widget->installEventFilter(&log);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(&log);
    const bool sent = xdotool({"mousemove", "--sync", QString::number(global.x()),
                               QString::number(global.y()), "click", "1"});
    const bool seen = sent && QTest::qWaitFor([&] { return log.presses > 0; }, 3000);
    QTest::qWait(50);
    return seen;
}

void ManageCategoriesTest::fiveTagsInTwoColumns()
{
    QAbstractItemModel *model = view()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 2);
    const QList<QPair<QPoint, int>> cells{{{0, 0}, 0}, {{1, 0}, 1}, {{2, 0}, 2},
                                          {{0, 1}, 3}, {{1, 1}, 4}, {{2, 1}, -1}};
    for (const auto &cell : cells) {
        const QModelIndex index = model->index(cell.first.x(), cell.first.y());
        QCOMPARE(index.data(ManageCategoriesModel::PositionRole).toInt(), cell.second);
        if (cell.second >= 0) {
            QCOMPARE(index.data().toString(), fiveNames.at(cell.second));
            QCOMPARE(index.data(ManageCategoriesModel::WeightRole).toString(),
                     QString::number(fiveWeights.at(cell.second)));
            QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        } else {
            QVERIFY(!index.data().isValid());
            QVERIFY(!index.data(Qt::CheckStateRole).isValid());
        }
    }
    // The table grows to its rows: both columns show whole, without a scroll bar.
    QTRY_VERIFY(view()->viewport()->width() >= 2 * view()->columnWidth(0));
    QTRY_VERIFY(view()->viewport()->height() >= 3 * uiMetric(41));
    // The sixth cell is left as the view's white; a tag cell carries dark text.
    const QImage shot = view()->viewport()->grab().toImage();
    auto darkPixels = [&](int position) {
        const QRect cell = QRect(cellPoint(position, 0) - QPoint(0, uiMetric(41) / 2),
                                 QSize(view()->columnWidth(0), uiMetric(41)))
                               .adjusted(1, 1, -1, -1) &
                           shot.rect();
        if (cell.width() < view()->columnWidth(0) / 2)
            return -1;
        int dark = 0;
        const qreal ratio = shot.devicePixelRatio();
        for (int y = cell.top(); y < cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.right(); ++x)
                dark += qGray(shot.pixel(int(x * ratio), int(y * ratio))) < 128;
        return dark;
    };
    QVERIFY(darkPixels(4) > 20);
    QCOMPARE(darkPixels(5), 0);
}

void ManageCategoriesTest::emptyCellIsInert()
{
    QSignalSpy changed(m_panel, &ManageCategories::changeCategory);
    // Over a tag: the pointing hand; over the empty cell: the arrow.
    QVERIFY(moveTo(cellCentre(1)));
    QTRY_COMPARE(view()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(moveTo(cellCentre(5)));
    QTRY_COMPARE(view()->viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(clickView(cellPoint(5, uiMetric(20))));
    QVERIFY(clickView(cellCentre(5)));
    QTest::qWait(100);
    QVERIFY(!m_panel->openCategoryDialog());
    QCOMPARE(m_panel->model()->checkedCount(), 0);
    QVERIFY(!part<ClickableLabel>("removeselected")->isEnabled());
}

void ManageCategoriesTest::checkSquareTogglesAndNameEdits()
{
    QVERIFY(!part<ClickableLabel>("removeselected")->isEnabled());
    QVERIFY(clickView(cellPoint(3, uiMetric(20))));
    QCOMPARE(m_panel->model()->checkedPositions(), QList<int>{3});
    QVERIFY(part<ClickableLabel>("removeselected")->isEnabled());
    QVERIFY(!m_panel->openCategoryDialog());
    // The move icon stays off in the user's own mode.
    QVERIFY(!part<ClickableLabel>("move")->isEnabled());
    QVERIFY(clickView(cellPoint(3, uiMetric(20))));
    QCOMPARE(m_panel->model()->checkedCount(), 0);
    QVERIFY(!part<ClickableLabel>("removeselected")->isEnabled());

    QVERIFY(clickView(cellCentre(4)));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    CategoryDialog *dialog = m_panel->openCategoryDialog();
    QCOMPARE(dialog->parentWidget(), m_window);
    QCOMPARE(dialog->nameEdit()->text(), QString("build"));
    QCOMPARE(dialog->weightEdit()->text(), QString("3"));
    QCOMPARE(m_panel->model()->checkedCount(), 0);
}

void ManageCategoriesTest::editAndCreate()
{
    QSignalSpy changed(m_panel, &ManageCategories::changeCategory);
    QSignalSpy created(m_panel, &ManageCategories::createCategory);
    QVERIFY(clickView(cellCentre(0)));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    QPointer<CategoryDialog> dialog = m_panel->openCategoryDialog();
    QVERIFY(clickWidget(dialog->nameEdit()));
    QVERIFY(xdotool({"key", "ctrl+a"}));
    QVERIFY(xdotool({"type", "defect"}));
    QVERIFY(clickWidget(dialog->weightEdit()));
    QVERIFY(xdotool({"key", "ctrl+a"}));
    QVERIFY(xdotool({"type", "7x"}));
    QTRY_COMPARE(dialog->weightEdit()->text(), QString("7"));
    QVERIFY(clickWidget(dialog->saveButton()));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first(), QVariantList({0, "defect", "7"}));
    QTRY_VERIFY(!dialog);

    QVERIFY(clickWidget(part<QPushButton>("addnew")));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    dialog = m_panel->openCategoryDialog();
    QCOMPARE(dialog->nameEdit()->text(), QString());
    QCOMPARE(dialog->weightEdit()->text(), QString("0"));
    QVERIFY(clickWidget(dialog->nameEdit()));
    QVERIFY(xdotool({"type", "<i>new</i>"}));
    QVERIFY(clickWidget(dialog->saveButton()));
    QTRY_COMPARE(created.count(), 1);
    QCOMPARE(created.first(), QVariantList({"<i>new</i>", "0"}));
    QTRY_VERIFY(!dialog);
    QCOMPARE(changed.count(), 1);
}

void ManageCategoriesTest::blankNameStaysOpen_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("name");
    QTest::newRow("edit, empty") << true << "";
    QTest::newRow("edit, blanks") << true << "   ";
    QTest::newRow("new, empty") << false << "";
    QTest::newRow("new, blanks") << false << " \t ";
}

void ManageCategoriesTest::blankNameStaysOpen()
{
    QFETCH(bool, edit);
    QFETCH(QString, name);
    QSignalSpy changed(m_panel, &ManageCategories::changeCategory);
    QSignalSpy created(m_panel, &ManageCategories::createCategory);
    if (edit)
        QVERIFY(clickView(cellCentre(1)));
    else
        QVERIFY(clickWidget(part<QPushButton>("addnew")));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    QPointer<CategoryDialog> dialog = m_panel->openCategoryDialog();
    dialog->setValues(name, "5");
    QVERIFY(clickWidget(dialog->saveButton()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(changed.count() + created.count(), 0);
}

void ManageCategoriesTest::editFollowsItsTagAcrossANewList()
{
    QSignalSpy changed(m_panel, &ManageCategories::changeCategory);
    QVERIFY(clickView(cellCentre(3)));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    QPointer<CategoryDialog> dialog = m_panel->openCategoryDialog();
    // A reload while the dialog is open puts "api" (104) first.
    m_panel->setCategories({"api", "bug"}, {12, 4}, {104, 101});
    dialog->setValues("rest", "12");
    QVERIFY(clickWidget(dialog->saveButton()));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 0);
    QCOMPARE(m_panel->categoryIds().at(0), 104);

    // The tag is gone from the newer list: nothing is sent.
    QVERIFY(clickView(cellCentre(1)));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    dialog = m_panel->openCategoryDialog();
    m_panel->setCategories({"api"}, {12}, {104});
    QVERIFY(clickWidget(dialog->saveButton()));
    QTRY_VERIFY(!dialog);
    QCOMPARE(changed.count(), 1);
}

void ManageCategoriesTest::deleteConfirmation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("YES") << true;
    QTest::newRow("NO") << false;
}

void ManageCategoriesTest::deleteConfirmation()
{
    QFETCH(bool, yes);
    QSignalSpy deleted(m_panel, &ManageCategories::deleteCategories);
    for (int position : {0, 2, 4})
        QVERIFY(clickView(cellPoint(position, uiMetric(20))));
    QVERIFY(clickWidget(part<ClickableLabel>("removeselected")));
    QTRY_VERIFY(m_panel->openConfirmation());
    QPointer<CategoryDialogConfirm> confirm = m_panel->openConfirmation();
    QCOMPARE(confirm->messageLabel()->text(), QString("Delete 3 tags?"));
    QVERIFY(clickWidget(yes ? confirm->yesButton() : confirm->noButton()));
    QTRY_VERIFY(!confirm);
    QCOMPARE(deleted.count(), yes ? 1 : 0);
    if (yes)
        QCOMPARE(asSet(deleted.first().first()), QSet<int>({0, 2, 4}));
}

void ManageCategoriesTest::secondDeleteClickClosesTheConfirmation()
{
    QVERIFY(clickView(cellPoint(1, uiMetric(20))));
    QVERIFY(clickWidget(part<ClickableLabel>("removeselected")));
    QTRY_VERIFY(m_panel->openConfirmation());
    QPointer<CategoryDialogConfirm> confirm = m_panel->openConfirmation();
    QCOMPARE(confirm->messageLabel()->text(), QString("Delete a tag?"));
    // The overlay covers the icon: the click lands on it, outside its card.
    QVERIFY(clickWidget(
        m_window, part<ClickableLabel>("removeselected")
                      ->mapTo(m_window, part<ClickableLabel>("removeselected")->rect().center())));
    QTRY_VERIFY(!confirm);
    // Through the icon's own signal the open one is closed, not a second one opened.
    QMetaObject::invokeMethod(part<ClickableLabel>("removeselected"), "clicked");
    QTRY_VERIFY(m_panel->openConfirmation());
    QMetaObject::invokeMethod(part<ClickableLabel>("removeselected"), "clicked");
    QTRY_VERIFY(!m_panel->openConfirmation());
    QCOMPARE(m_window->findChildren<CategoryDialogConfirm *>().size(), 0);
}

void ManageCategoriesTest::selectAllAndEmptyList()
{
    QVERIFY(part<CheckBoxLabel>("selected")->isVisible());
    QVERIFY(clickWidget(part<CheckBoxLabel>("selected")));
    QCOMPARE(m_panel->model()->checkedCount(), 5);
    QVERIFY(part<ClickableLabel>("removeselected")->isEnabled());
    QVERIFY(clickWidget(part<CheckBoxLabel>("selected")));
    QCOMPARE(m_panel->model()->checkedCount(), 0);
    QVERIFY(!part<ClickableLabel>("removeselected")->isEnabled());

    m_panel->setCategories({}, {}, {});
    QVERIFY(part<CheckBoxLabel>("selected")->isHidden());
    QVERIFY(part<QPushButton>("addnew")->isEnabled());
    m_panel->setCategories({"ui"}, {}, {7});
    QVERIFY(part<CheckBoxLabel>("selected")->isVisible());
    // A missing weight reads 0.
    QCOMPARE(m_panel->model()->index(0, 0).data(ManageCategoriesModel::WeightRole).toString(),
             QString("0"));
}

void ManageCategoriesTest::suggestedModeAndReset()
{
    QSignalSpy shown(m_panel, &ManageCategories::showSuggestedtags);
    QSignalSpy moved(m_panel, &ManageCategories::moveSuggested);
    QVERIFY(clickWidget(part<CheckBoxLabel>("selected")));
    QVERIFY(clickWidget(part<CheckBoxLabel>("suggested")));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toBool(), true);
    QVERIFY(m_panel->m_showSuggested);
    QVERIFY(!part<CheckBoxLabel>("selected")->isChecked());
    QVERIFY(!part<QPushButton>("addnew")->isEnabled());

    m_panel->setCategories({"auto1", "auto2", "auto3"}, {1, 2, 3}, {201, 202, 203});
    QVERIFY(!part<ClickableLabel>("move")->isEnabled());
    QVERIFY(clickView(cellPoint(0, uiMetric(20))));
    QVERIFY(part<ClickableLabel>("move")->isEnabled());
    QVERIFY(clickView(cellPoint(2, uiMetric(20))));
    QVERIFY(clickWidget(part<ClickableLabel>("move")));
    QTRY_COMPARE(moved.count(), 1);
    QCOMPARE(asSet(moved.first().first()), QSet<int>({0, 2}));
    QVERIFY(clickView(cellPoint(0, uiMetric(20))));
    QVERIFY(clickView(cellPoint(2, uiMetric(20))));
    QVERIFY(!part<ClickableLabel>("move")->isEnabled());

    // No suggested tags at all: "Add new" stays away.
    m_panel->setCategories({}, {}, {});
    QVERIFY(!part<QPushButton>("addnew")->isEnabled());

    m_panel->reset();
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.last().first().toBool(), false);
    QVERIFY(!m_panel->m_showSuggested);
    QVERIFY(!part<CheckBoxLabel>("suggested")->isChecked());
    QVERIFY(part<QPushButton>("addnew")->isEnabled());
    QVERIFY(part<CheckBoxLabel>("selected")->isVisible());
    QVERIFY(!part<ClickableLabel>("move")->isEnabled());
}

void ManageCategoriesTest::dialogsGoWithThePage()
{
    QVERIFY(clickView(cellCentre(0)));
    QTRY_VERIFY(m_panel->openCategoryDialog());
    QPointer<CategoryDialog> dialog = m_panel->openCategoryDialog();
    m_panel->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);

    m_panel->show();
    QMetaObject::invokeMethod(part<ClickableLabel>("removeselected"), "clicked");
    QPointer<CategoryDialogConfirm> confirm = m_panel->openConfirmation();
    QVERIFY(confirm);
    delete m_panel;
    m_panel = nullptr;
    QVERIFY(!confirm);
    QCOMPARE(m_window->findChildren<QWidget *>().size(), 0);
}

void ManageCategoriesTest::manyTags()
{
    QStringList names;
    QList<int> weights;
    QList<int> ids;
    for (int i = 0; i < 10000; ++i) {
        names.append(i % 3 ? QStringLiteral("tag %1").arg(i) : QString());
        weights.append(i);
        ids.append(i + 1);
    }
    QElapsedTimer clock;
    clock.start();
    m_panel->setCategories(names, weights, ids);
    QCoreApplication::processEvents();
    // A guard against a walk per tag pair: that takes minutes, a slow machine a few seconds.
    QVERIFY2(clock.elapsed() < scaledMs(5000), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_panel->model()->rowCount(), 5000);
    // The window keeps a size that fits on a screen.
    QVERIFY2(m_window->minimumSizeHint().height() < 2000,
             qPrintable(QString::number(m_window->minimumSizeHint().height())));
    QVERIFY(clickWidget(part<CheckBoxLabel>("selected")));
    QCOMPARE(m_panel->model()->checkedCount(), 10000);
}

TAVO_TEST_MAIN(ManageCategoriesTest)
#include "tst_managecategories.moc"
