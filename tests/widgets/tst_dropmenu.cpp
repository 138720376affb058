// The hover drop menu's build and placement, offscreen.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/dropmenu.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QtTest>
#include "testmain.h"

namespace {

QWidget *fixedEntry(QSize size)
{
    auto *w = new QWidget;
    w->setFixedSize(size);
    return w;
}

// A menu whose whole size is exactly wanted, whatever the style's margins.
DropMenu *menuOfSize(QWidget *anchor, QSize wanted)
{
    DropMenu *probe = DropMenu::create("probe", anchor, {fixedEntry(QSize(100, 50))});
    const QSize extra = probe->size() - QSize(100, 50);
    delete probe;
    return DropMenu::create("card", anchor, {fixedEntry(wanted - extra)});
}

} // namespace

class TestDropMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tree();
    void opensAboveAndRightOfPoint();
    void growsLeftAndDown();
    void checkBoxCaptionReachesAcross_data();
    void checkBoxCaptionReachesAcross();

private:
    TestHome m_home;
};

void TestDropMenu::initTestCase()
{
    PictureTestKit::setUp();
}

void TestDropMenu::tree()
{
    QWidget anchor;
    auto *a = new QLabel("a");
    auto *b = new QLabel("b");
    DropMenu *menu = DropMenu::create("companies", &anchor, {a, b});
    QVERIFY(menu->isHidden());
    QCOMPARE(menu->parentWidget(), &anchor);
    QVERIFY(menu->windowFlags().testFlag(Qt::ToolTip));
    QVERIFY(menu->testAttribute(Qt::WA_TranslucentBackground));
    auto *card = menu->findChild<QWidget *>("companies");
    QVERIFY(card);
    QCOMPARE(a->parentWidget(), card);
    QCOMPARE(card->layout()->indexOf(b), 1);
    QCOMPARE(card->layout()->contentsMargins(), QMargins(1, 6, 1, 6));
    QVERIFY(card->styleSheet().contains("#companies {background-color: white; border-radius: 3px; "
                                        "border: 1px solid #d0d0d0;}"));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(menu->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), 25.0);
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 60));
    QCOMPARE(shadow->offset(), QPointF(0, 8));
    delete menu;
}

void TestDropMenu::opensAboveAndRightOfPoint()
{
    QWidget anchor;
    DropMenu *menu = menuOfSize(&anchor, QSize(200, 120));
    QCOMPARE(menu->size(), QSize(200, 120));
    menu->popupAt(QPoint(500, 400));
    QVERIFY(menu->isHidden());
    QCOMPARE(menu->position(), QPoint(700, 280));
    menu->show();
    QCOMPARE(menu->geometry().left(), 501);
    QCOMPARE(menu->geometry().right(), 700);
    QCOMPARE(menu->geometry().top(), 280);
    QCOMPARE(menu->geometry().bottom(), 399);
    delete menu;
}

void TestDropMenu::growsLeftAndDown()
{
    QWidget anchor;
    auto *entry = fixedEntry(QSize(80, 40));
    DropMenu *menu = DropMenu::create("card", &anchor, {entry});
    menu->popupAt(QPoint(500, 400));
    menu->show();
    const QRect before = menu->geometry();
    entry->setFixedSize(130, 70);
    QTRY_COMPARE(menu->geometry().width(), before.width() + 50);
    QCOMPARE(menu->geometry().right(), before.right());
    QCOMPARE(menu->geometry().top(), before.top());
    QCOMPARE(menu->geometry().height(), before.height() + 30);
    delete menu;
}

void TestDropMenu::checkBoxCaptionReachesAcross_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("padded");
    QTest::newRow("two letters") << "ab" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("a sentence") << "Show closed tickets too" << true;
}

void TestDropMenu::checkBoxCaptionReachesAcross()
{
    QFETCH(QString, caption);
    QFETCH(bool, padded);
    QWidget anchor;
    auto *box = new QCheckBox(caption);
    DropMenu *menu = DropMenu::create("card", &anchor, {fixedEntry(QSize(300, 20)), box});
    const QString text = box->text();
    QVERIFY(text.startsWith(caption));
    QCOMPARE(text.size() > caption.size(), padded);
    QVERIFY(QStringView(text).mid(caption.size()).trimmed().isEmpty());
    const QFontMetrics metrics(box->font());
    const int wanted = menu->width() - 50;
    if (padded) {
        QVERIFY(metrics.horizontalAdvance(text) >= wanted);
        QVERIFY(metrics.horizontalAdvance(text.chopped(1)) < wanted);
    }
    delete menu;
}

TAVO_TEST_MAIN(TestDropMenu)
#include "tst_dropmenu.moc"
