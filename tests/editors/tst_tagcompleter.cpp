// The tag completer as the user meets it: typing into the field on a private X server,
// the grid popup it opens, keys and clicks in that grid, and its blocked state.
#include "tagtestkit.h"

#include "app/globals.h"
#include "editors/customcompliter.h"
#include "editors/listproxymodel.h"
#include "editors/ticketnameeditcompleter.h"
#include "widgets/ticketcategorytableview.h"

#include <QAbstractItemModel>
#include <QCloseEvent>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>
#include "testmain.h"

#include <memory>

using namespace TagTestKit;

namespace {

QStringList numbered(const QString &stem, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1%2").arg(stem).arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

// A main window that records the close events that reach it.
class Window : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->accept();
    }
};

// The field in a window of its own, with the keyboard.
struct Field
{
    Window window;
    TicketNameEditCompleter *edit;
    explicit Field(const QStringList &names = {})
    {
        window.setGeometry(100, 100, 900, 60);
        edit = new TicketNameEditCompleter(&window);
        edit->setGeometry(10, 10, 860, 36);
        edit->setCompletions(names);
    }
    bool show()
    {
        if (!showActive(&window))
            return false;
        edit->setFocus();
        return edit->hasFocus();
    }
    TicketCategoryTableView *popup() const { return edit->popupView(); }
    QAbstractItemModel *shown() const { return edit->popupView()->model(); }
    // Every name the popup offers, cell by cell.
    QStringList shownNames() const
    {
        QStringList names;
        QAbstractItemModel *model = shown();
        for (int c = 0; c < model->columnCount(); ++c) {
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString name = model->index(r, c).data().toString();
                if (!name.isEmpty())
                    names << name;
            }
        }
        return names;
    }
    QPoint cellCentre(int row, int column) const
    {
        return popup()->visualRect(shown()->index(row, column)).center();
    }
};

} // namespace

class TestTagCompleter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void gridShape_data();
    void gridShape();
    void gridMapping();
    void gridFollowsItsList();
    void upAndDownWalkTheGrid();
    void clickPicksTheCellUnderThePointer();
    void returnPicksTheCurrentCell();
    void repeatedNamesKeepTheirPlace();
    void addTagSignal_data();
    void addTagSignal();
    void blockedTypingEmitsNothing();
    void blockedMatchesNothingWhateverTheNames_data();
    void blockedMatchesNothingWhateverTheNames();
    void clickIntoEmptyFieldShowsAll();
    void otherClicks();
    void blockingEmptiesTheFieldLater();
    void newReferenceTextKeepsTheField();
    void referenceText();
    void lengthLimit();
    void namesShownLiterally();
    void closingTheMainWindowHidesThePopup();
};

void TestTagCompleter::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    setUp();
}

void TestTagCompleter::init()
{
    QVERIFY(moveAway());
}

void TestTagCompleter::gridShape_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("shownCount");
    QTest::newRow("1") << 1 << 1 << 1 << 1;
    QTest::newRow("5") << 5 << 5 << 1 << 5;
    QTest::newRow("6") << 6 << 5 << 2 << 6;
    QTest::newRow("10") << 10 << 5 << 2 << 10;
    QTest::newRow("11") << 11 << 5 << 3 << 11;
    QTest::newRow("12") << 12 << 5 << 3 << 12;
    QTest::newRow("15") << 15 << 5 << 3 << 15;
    QTest::newRow("16") << 16 << 5 << 3 << 15;
    QTest::newRow("10000") << 10000 << 5 << 3 << 15;
}

void TestTagCompleter::gridShape()
{
    QFETCH(int, matches);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, shownCount);
    // Names that do not match stand between the matching ones.
    QStringList names;
    const QStringList tags = numbered(QStringLiteral("tag"), matches);
    for (int i = 0; i < matches; ++i)
        names << tags.at(i) << QStringLiteral("other%1").arg(i);
    Field f(names);
    QVERIFY(f.show());
    QVERIFY(type(QStringLiteral("ta")));
    QTRY_VERIFY(f.popup()->isVisible());
    QCOMPARE(f.shown()->rowCount(), rows);
    QCOMPARE(f.shown()->columnCount(), columns);
    QCOMPARE(f.shownNames(), tags.mid(0, shownCount));
    QCOMPARE(f.popup()->width(), columns * f.popup()->horizontalHeader()->defaultSectionSize());
    if (matches == 12) {
        // The last column holds two names and three empty cells.
        QCOMPARE(f.shown()->index(1, 2).data().toString(), tags.at(11));
        for (int r = 2; r < 5; ++r) {
            QVERIFY(!f.shown()->index(r, 2).data().isValid());
            QCOMPARE(f.shown()->flags(f.shown()->index(r, 2)), Qt::NoItemFlags);
        }
    }
}

void TestTagCompleter::gridMapping()
{
    QStringListModel list(numbered(QStringLiteral("n"), 12));
    ListProxyModel grid(nullptr, 5);
    grid.setSourceModel(&list);
    QCOMPARE(grid.mapToSource(grid.index(3, 2)), QModelIndex());
    QCOMPARE(grid.mapToSource(grid.index(1, 2)).row(), 11);
    QCOMPARE(grid.mapFromSource(list.index(7)), grid.index(2, 1));
    QCOMPARE(grid.index(2, 1).data().toString(), QStringLiteral("n07"));
    QVERIFY(!grid.parent(grid.index(2, 1)).isValid());
    QCOMPARE(grid.rowCount(grid.index(0, 0)), 0);
    QCOMPARE(grid.columnCount(grid.index(0, 0)), 0);
    QVERIFY(!grid.hasChildren());
    QVERIFY(!grid.index(4, 2).data().isValid());

    // No list: an empty one-column grid.
    ListProxyModel empty;
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.columnCount(), 1);
    QVERIFY(!empty.index(0, 0).data().isValid());

    // A list that goes first leaves an empty grid behind.
    auto *gone = new QStringListModel(numbered(QStringLiteral("g"), 3));
    ListProxyModel orphan;
    orphan.setSourceModel(gone);
    QCOMPARE(orphan.rowCount(), 3);
    delete gone;
    QCOMPARE(orphan.rowCount(), 0);
    QVERIFY(!orphan.index(0, 0).data().isValid());
}

void TestTagCompleter::gridFollowsItsList()
{
    QStringListModel list(numbered(QStringLiteral("n"), 4));
    ListProxyModel grid;
    grid.setSourceModel(&list);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);

    QVERIFY(list.insertRows(4, 3));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(grid.columnCount(), 2);
    QVERIFY(list.removeRows(0, 2));
    QCOMPARE(reset.count(), 2);
    QCOMPARE(grid.columnCount(), 1);
    list.setStringList(numbered(QStringLiteral("m"), 11));
    QCOMPARE(reset.count(), 3);
    QCOMPARE(grid.columnCount(), 3);

    QVERIFY(list.setData(list.index(7), QStringLiteral("seven")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), grid.index(2, 1));
    QCOMPARE(grid.index(2, 1).data().toString(), QStringLiteral("seven"));

    // Another list: the old one no longer reaches the grid.
    QStringListModel other(numbered(QStringLiteral("o"), 2));
    grid.setSourceModel(&other);
    list.setStringList({});
    QCOMPARE(reset.count(), 3);
}

void TestTagCompleter::upAndDownWalkTheGrid()
{
    Field f(numbered(QStringLiteral("tag"), 15));
    QVERIFY(f.show());
    QVERIFY(type(QStringLiteral("ta")));
    QTRY_VERIFY(f.popup()->isVisible());

    QVERIFY(key(QStringLiteral("Down")));
    QTRY_COMPARE(f.popup()->currentIndex(), f.shown()->index(0, 0));
    QVERIFY(key(QStringLiteral("Up")));
    QTRY_COMPARE(f.popup()->currentIndex(), f.shown()->index(4, 2));
    QVERIFY(key(QStringLiteral("Down")));
    QTRY_COMPARE(f.popup()->currentIndex(), f.shown()->index(0, 0));
    for (int i = 0; i < 5; ++i)
        QVERIFY(key(QStringLiteral("Down")));
    QTRY_COMPARE(f.popup()->currentIndex(), f.shown()->index(0, 1));
    QVERIFY(key(QStringLiteral("Up")));
    QTRY_COMPARE(f.popup()->currentIndex(), f.shown()->index(4, 0));
    // The field shows the name the user is on.
    QTRY_COMPARE(f.edit->text(), QStringLiteral("tag04"));
    QVERIFY(f.popup()->isVisible());
}

void TestTagCompleter::clickPicksTheCellUnderThePointer()
{
    Field f(numbered(QStringLiteral("tag"), 15));
    QVERIFY(f.show());
    QSignalSpy activated(f.edit->completer(),
                         QOverload<const QString &>::of(&QCompleter::activated));
    QVERIFY(type(QStringLiteral("ta")));
    QTRY_VERIFY(f.popup()->isVisible());
    QVERIFY(clickAt(f.popup()->viewport(), f.cellCentre(1, 2)));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("tag11"));
    QTRY_VERIFY(!f.popup()->isVisible());
    QCOMPARE(f.edit->text(), QStringLiteral("tag11"));
}

void TestTagCompleter::returnPicksTheCurrentCell()
{
    Field f(numbered(QStringLiteral("tag"), 8));
    QVERIFY(f.show());
    QSignalSpy activated(f.edit->completer(),
                         QOverload<const QString &>::of(&QCompleter::activated));
    QVERIFY(type(QStringLiteral("ta")));
    QTRY_VERIFY(f.popup()->isVisible());
    for (int i = 0; i < 7; ++i)
        QVERIFY(key(QStringLiteral("Down")));
    QTRY_COMPARE(f.popup()->currentIndex(), f.shown()->index(1, 1));
    QVERIFY(key(QStringLiteral("Return")));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("tag06"));
}

void TestTagCompleter::repeatedNamesKeepTheirPlace()
{
    // Seven names, the same one at positions 1 and 6; only names starting "du" match.
    Field f({"other", "dup", "dual", "x", "dusk", "duo", "dup", "duty"});
    QVERIFY(f.show());
    QSignalSpy activated(f.edit->completer(),
                         QOverload<const QString &>::of(&QCompleter::activated));
    int position = -2;
    connect(f.edit->completer(), QOverload<const QString &>::of(&QCompleter::activated), f.edit,
            [&] { position = f.edit->currentCompletionPosition(); });
    QVERIFY(type(QStringLiteral("du")));
    QTRY_VERIFY(f.popup()->isVisible());
    // The second "dup" is the fifth match: row 4 of the first column.
    QVERIFY(clickAt(f.popup()->viewport(), f.cellCentre(4, 0)));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("dup"));
    QCOMPARE(position, 6);

    f.edit->clear();
    QVERIFY(type(QStringLiteral("du")));
    QTRY_VERIFY(f.popup()->isVisible());
    QVERIFY(clickAt(f.popup()->viewport(), f.cellCentre(0, 0)));
    QTRY_COMPARE(activated.count(), 2);
    QCOMPARE(position, 1);
}

void TestTagCompleter::addTagSignal_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("hide");
    QTest::newRow("one character") << QStringList{"bug"} << "b" << true;
    QTest::newRow("longer name first") << QStringList{"bugfix", "bug"} << "bug" << false;
    QTest::newRow("first match in other case") << QStringList{"Bug", "bugfix"} << "bUG" << true;
    QTest::newRow("no match") << QStringList{"feature"} << "bug" << false;
    QTest::newRow("blanks around") << QStringList{"bug"} << "  bug " << true;
}

void TestTagCompleter::addTagSignal()
{
    QFETCH(QStringList, names);
    QFETCH(QString, typed);
    QFETCH(bool, hide);
    Field f(names);
    QVERIFY(f.show());
    QSignalSpy addtag(f.edit, QOverload<bool>::of(&TicketNameEditCompleter::addtag));
    QVERIFY(type(typed));
    QTRY_COMPARE(f.edit->text(), typed);
    QVERIFY(!addtag.isEmpty());
    QCOMPARE(addtag.last().at(0).toBool(), hide);
}

void TestTagCompleter::blockedTypingEmitsNothing()
{
    Field f({"bug", "bugfix"});
    QVERIFY(f.show());
    QVERIFY(type(QStringLiteral("bu")));
    QTRY_COMPARE(f.edit->completionPrefix(), QStringLiteral("bu"));
    f.edit->setCompletionBlocked(true);
    QSignalSpy addtag(f.edit, QOverload<bool>::of(&TicketNameEditCompleter::addtag));
    QVERIFY(type(QStringLiteral("g")));
    QTRY_COMPARE(f.edit->text(), QStringLiteral("bug"));
    QTest::qWait(50);
    QCOMPARE(addtag.count(), 0);
    QCOMPARE(f.edit->completionPrefix(), QStringLiteral("bu"));
    QVERIFY(!f.popup()->isVisible());
}

void TestTagCompleter::blockedMatchesNothingWhateverTheNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("the old sentinel") << QStringLiteral("+-&#^>");
    QTest::newRow("a plain name") << QStringLiteral("bug");
    QTest::newRow("one character") << QStringLiteral("+");
}

void TestTagCompleter::blockedMatchesNothingWhateverTheNames()
{
    QFETCH(QString, typed);
    Field f({"+-&#^>", "bug", "", " ", "+"});
    f.edit->blockCompletion(true);
    QVERIFY(f.show());
    QVERIFY(type(typed));
    QTRY_COMPARE(f.edit->text(), typed);
    QTest::qWait(50);
    QVERIFY(!f.popup()->isVisible());
    QCOMPARE(f.edit->completer()->completionCount(), 0);

    f.edit->clear();
    QSignalSpy all(f.edit, &TicketNameEditCompleter::allComplitition);
    QVERIFY(clickAt(f.edit, QPoint(20, f.edit->height() / 2)));
    QTRY_COMPARE(all.count(), 1);
    QTest::qWait(50);
    QVERIFY(!f.popup()->isVisible());
    QCOMPARE(f.edit->completer()->completionCount(), 0);

    // Free again, the same names are offered.
    f.edit->blockCompletion(false);
    f.edit->showAllCompletions();
    QTRY_VERIFY(f.popup()->isVisible());
    QCOMPARE(f.shownNames(), (QStringList{"+-&#^>", "bug", " ", "+"}));
}

void TestTagCompleter::clickIntoEmptyFieldShowsAll()
{
    Field f(numbered(QStringLiteral("tag"), 20));
    QVERIFY(f.show());
    QSignalSpy all(f.edit, &TicketNameEditCompleter::allComplitition);
    QVERIFY(clickAt(f.edit, QPoint(20, f.edit->height() / 2)));
    QTRY_VERIFY(f.popup()->isVisible());
    QCOMPARE(all.count(), 1);
    QCOMPARE(f.shownNames(), numbered(QStringLiteral("tag"), 15));
}

void TestTagCompleter::otherClicks()
{
    Field f({"bug", "bugfix"});
    QVERIFY(f.show());
    QSignalSpy all(f.edit, &TicketNameEditCompleter::allComplitition);
    QSignalSpy addtag(f.edit, QOverload<bool>::of(&TicketNameEditCompleter::addtag));

    // A right click on the empty field opens nothing of ours.
    QVERIFY(clickAt(f.edit, QPoint(20, f.edit->height() / 2), 3));
    QTest::qWait(100);
    QVERIFY(!f.popup()->isVisible());
    QCOMPARE(all.count(), 0);
    QVERIFY(key(QStringLiteral("Escape")));
    QTest::qWait(50);

    // A left click into a field with text tells about the add-tag control again.
    f.edit->setText(QStringLiteral("bugfix"));
    QVERIFY(clickAt(f.edit, QPoint(20, f.edit->height() / 2)));
    QTRY_COMPARE(addtag.count(), 1);
    QCOMPARE(all.count(), 0);

    // Read-only: nothing on clicks.
    f.edit->clear();
    f.edit->setReadOnly(true);
    QVERIFY(clickAt(f.edit, QPoint(20, f.edit->height() / 2)));
    QTest::qWait(100);
    QCOMPARE(all.count(), 0);
    QCOMPARE(addtag.count(), 1);
    QVERIFY(!f.popup()->isVisible());
}

void TestTagCompleter::blockingEmptiesTheFieldLater()
{
    TicketNameEditCompleter edit;
    edit.setText(QStringLiteral("bug"));
    edit.blockCompletion(true);
    QCOMPARE(edit.text(), QStringLiteral("bug"));
    QTRY_COMPARE(edit.text(), QString());

    edit.setText(QStringLiteral("kept"));
    edit.blockCompletion(false);
    edit.setCompletionBlocked(true);
    edit.setCompletionBlocked(false);
    QTest::qWait(TicketNameEditCompleter::clearDelayMs * 3);
    QCOMPARE(edit.text(), QStringLiteral("kept"));
}

void TestTagCompleter::newReferenceTextKeepsTheField()
{
    // A ticket shown right after a pick keeps its name on screen.
    TicketNameEditCompleter edit;
    edit.setText(QStringLiteral("bug"));
    edit.blockCompletion(true);
    edit.setInitialText(QStringLiteral("Printer jams"));
    QTest::qWait(TicketNameEditCompleter::clearDelayMs * 3);
    QCOMPARE(edit.text(), QStringLiteral("Printer jams"));
    QVERIFY(edit.isCompletionBlocked());
}

void TestTagCompleter::referenceText()
{
    TicketNameEditCompleter edit;
    edit.setInitialText(QStringLiteral("Printer jams"));
    QCOMPARE(edit.cursorPosition(), 0);
    QVERIFY(!edit.isTextChanged());
    edit.setText(QStringLiteral("PRINTER JAMS"));
    QVERIFY(!edit.isTextChanged());
    edit.setText(QStringLiteral("Printer jams again"));
    QVERIFY(edit.isTextChanged());
    edit.restoreText();
    QCOMPARE(edit.text(), QStringLiteral("Printer jams"));
}

void TestTagCompleter::lengthLimit()
{
    Field f;
    QVERIFY(f.show());
    QVERIFY(type(QString(70, QLatin1Char('x'))));
    QTRY_COMPARE(f.edit->text().size(), 64);
    QTest::qWait(50);
    QCOMPARE(f.edit->text(), QString(64, QLatin1Char('x')));
}

void TestTagCompleter::namesShownLiterally()
{
    const QString html = QStringLiteral("<img src=\"file:///dev/zero\">");
    const QString rtl = QStringLiteral("\u05D1\u05D0\u05D2");
    Field f({html, QStringLiteral("<b>bold</b>"), rtl, QString(80, QLatin1Char('l'))});
    QVERIFY(f.show());
    QSignalSpy activated(f.edit->completer(),
                         QOverload<const QString &>::of(&QCompleter::activated));
    QVERIFY(type(QStringLiteral("<i")));
    QTRY_VERIFY(f.popup()->isVisible());
    QCOMPARE(f.shownNames(), QStringList{html});
    QVERIFY(!f.popup()->grab().isNull());
    QVERIFY(clickAt(f.popup()->viewport(), f.cellCentre(0, 0)));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), html);
    QCOMPARE(f.edit->text(), html);
}

void TestTagCompleter::closingTheMainWindowHidesThePopup()
{
    Window main;
    main.setGeometry(100, 300, 900, 100);
    Globals::instance()->setMainWindow(&main);
    auto *edit = new TicketNameEditCompleter(&main);
    Globals::instance()->setMainWindow(nullptr);
    edit->setGeometry(10, 10, 860, 36);
    edit->setCompletions(numbered(QStringLiteral("tag"), 3));
    QVERIFY(showActive(&main));
    edit->setFocus();
    QVERIFY(type(QStringLiteral("ta")));
    QTRY_VERIFY(edit->isPopupVisible());

    QVERIFY(main.close());
    QVERIFY(!edit->isPopupVisible());
    // The window's own close handling still ran.
    QCOMPARE(main.closes, 1);
    QVERIFY(!main.isVisible());
}

TAVO_TEST_MAIN(TestTagCompleter)
#include "tst_tagcompleter.moc"
