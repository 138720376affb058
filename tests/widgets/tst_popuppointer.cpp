// Popup lists and the drop menu under the real pointer of the test run's X server,
// moved and clicked with xdotool.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/combobox.h"
#include "widgets/dropcustom.h"
#include "widgets/dropmenu.h"
#include "widgets/propertylabel.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringListModel>
#include <QtTest>
#include "testmain.h"

namespace {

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

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// --sync waits for a move: never ask for the position the pointer already has.
bool pointerToGlobal(QPoint global)
{
    return xdotool(
        {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

bool pointerTo(const QWidget *w, QPoint local)
{
    return pointerToGlobal(w->mapToGlobal(local));
}

} // namespace

class TestPopupPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void comboChoiceOnce_data();
    void comboChoiceOnce();
    void dropMenuFollowsNestedAnchor();
    void dropMenuClosesOnOutsidePress();
    void anchorClickClosesPicker();

private:
    TestHome m_home;
};

void TestPopupPointer::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    PictureTestKit::setUp();
}

void TestPopupPointer::init()
{
    QVERIFY(pointerToGlobal(QPoint(1500, 1000)));
}

void TestPopupPointer::comboChoiceOnce_data()
{
    QTest::addColumn<bool>("singleClickStyle");
    QTest::newRow("double-click style") << false;
    QTest::newRow("single-click style") << true;
}

void TestPopupPointer::comboChoiceOnce()
{
    QFETCH(bool, singleClickStyle);
    SingleClickStyle style;
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(200, 150, 300, 200);
    auto *box = new ComboBox(&window);
    box->setGeometry(20, 20, 150, 30);
    box->setItems({"All", "Open", "Closed"});
    if (singleClickStyle)
        box->drop()->listView()->setStyle(&style);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    DropDown *drop = box->drop();
    connect(drop, &DropDown::currentIndexChanged, this, [&](int row) {
        seen << QStringLiteral("index %1%2").arg(row).arg(drop->isVisible() ? " shown" : "");
    });
    connect(drop, &DropDown::currentTextChanged, this, [&](const QString &text) {
        seen << QStringLiteral("text %1%2").arg(text, drop->isVisible() ? " shown" : "");
    });
    QSignalSpy activated(box, &ComboBox::activated);

    QVERIFY(pointerTo(box, QPoint(30, 15)));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_VERIFY(drop->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(drop));
    QCOMPARE(drop->geometry().topLeft(), box->mapToGlobal(QPoint(0, 30)));
    QListView *list = drop->listView();
    QVERIFY(!list->currentIndex().isValid());
    const QRect row = list->visualRect(list->model()->index(1, 0));
    QVERIFY(pointerTo(list->viewport(), row.center()));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_VERIFY(!drop->isVisible());
    QTest::qWait(100);
    QCOMPARE(seen, (QStringList{"index 1", "text Open"}));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(box->textLabel()->text(), QString("Open"));
}

void TestPopupPointer::dropMenuFollowsNestedAnchor()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 500, 400);
    auto *outer = new QWidget(&window);
    outer->setGeometry(40, 150, 300, 200);
    auto *inner = new QWidget(outer);
    inner->setGeometry(20, 20, 200, 120);
    auto *anchor = new QLabel("Company", inner);
    anchor->setGeometry(10, 60, 90, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window moves after it was shown: only global mapping finds the anchor now.
    window.move(350, 250);
    QTRY_COMPARE(window.geometry().topLeft(), QPoint(350, 250));

    auto *entry = new QLabel("Other company");
    entry->setFixedSize(160, 60);
    DropMenu *menu = DropMenu::create("companies", anchor, {entry});
    QVERIFY(pointerTo(anchor, QPoint(45, 15)));
    const QPoint anchorTopLeft = anchor->mapToGlobal(QPoint(0, 0));
    menu->popupAt(anchorTopLeft - QPoint(1, 0));
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(menu->geometry().left(), anchorTopLeft.x());
    QCOMPARE(menu->geometry().bottom(), anchorTopLeft.y() - 1);

    // From the anchor straight up into the card, a few pixels at a time.
    for (int y = 10; y >= -40; y -= 5) {
        QVERIFY(pointerTo(anchor, QPoint(45, y)));
        QCoreApplication::processEvents();
        QVERIFY2(menu->isVisible(), qPrintable(QString("closed at y %1").arg(y)));
    }
    QTest::qWait(50);
    QVERIFY(menu->isVisible());
    // Right of the anchor, below the card: outside both.
    QVERIFY(pointerTo(anchor, QPoint(anchor->width() + 40, 15)));
    QTRY_VERIFY(!menu->isVisible());
    delete menu;
}

void TestPopupPointer::dropMenuClosesOnOutsidePress()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(300, 200, 500, 400);
    auto *anchor = new QLabel("Company", &window);
    anchor->setGeometry(20, 300, 90, 30);
    auto *button = new QPushButton("Elsewhere", &window);
    button->setGeometry(350, 300, 100, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy pressed(button, &QPushButton::pressed);

    auto *entry = new QLabel("Other company");
    entry->setFixedSize(160, 60);
    DropMenu *menu = DropMenu::create("companies", anchor, {entry});
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DropMenu> alive(menu);
    QVERIFY(pointerTo(anchor, QPoint(45, 15)));
    menu->popupAt(anchor->mapToGlobal(QPoint(-1, 0)));
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // A press on the card is no outside press.
    QVERIFY(pointerTo(entry, QPoint(20, 20)));
    QVERIFY(xdotool({"click", "1"}));
    QTest::qWait(100);
    QVERIFY(alive && alive->isVisible());

    // The move to the button closes it already; the press still reaches the button.
    QVERIFY(pointerTo(button, QPoint(50, 15)));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_COMPARE(pressed.count(), 1);
    QTRY_VERIFY(alive.isNull());
}

// A label that opens a picker above itself and closes it when clicked again, as the
// composer's property labels do.
void TestPopupPointer::anchorClickClosesPicker()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(200, 300, 400, 200);
    auto *label = new PropertyLabel(&window);
    label->setText("STATUS");
    label->setGeometry(20, 120, 150, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<DropCustom> drop;
    int opened = 0;
    connect(label, &PropertyLabel::clicked, &window, [&] {
        if (drop && drop->isVisible()) {
            drop->close();
            return;
        }
        drop = new DropCustom(label);
        drop->setAttribute(Qt::WA_DeleteOnClose);
        drop->setModel(new QStringListModel({"OPEN", "RESOLVED", "CLOSED"}, drop));
        drop->setItemHeight(30);
        drop->showDrop(label->mapToGlobal(QPoint(0, 0)), 150, true);
        ++opened;
    });
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(pointerTo(label, QPoint(10, 20)));
        QVERIFY(xdotool({"click", "1"}));
        QTRY_VERIFY(drop && drop->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(drop));
        QCOMPARE(opened, round);
        // The second click on the label only closes it.
        QPointer<DropCustom> first = drop;
        QVERIFY(xdotool({"click", "1"}));
        QTRY_VERIFY(first.isNull());
        QTest::qWait(150);
        QVERIFY(!drop || !drop->isVisible());
        QCOMPARE(opened, round);
    }
}

TAVO_TEST_MAIN(TestPopupPointer)
#include "tst_popuppointer.moc"
