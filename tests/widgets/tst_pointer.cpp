// The real pointer on the X server of the test run, moved and clicked with xdotool.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/clickablelabel.h"
#include "widgets/fontellobutton.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

static bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

static bool pointerTo(const QWidget *w, QPoint local)
{
    const QPoint global = w->mapToGlobal(local);
    return xdotool(
        {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

class TestPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void transparentHoverShowsParent();
    void releaseAtEdges_data();
    void releaseAtEdges();
    void hoverLook();

private:
    void showWindow(QWidget &window);

    TestHome m_home;
};

void TestPointer::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    PictureTestKit::setUp();
}

void TestPointer::init()
{
    QVERIFY(xdotool({"mousemove", "--sync", "1000", "900"}));
}

void TestPointer::showWindow(QWidget &window)
{
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void TestPointer::transparentHoverShowsParent()
{
    QWidget parent;
    parent.resize(60, 60);
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, Qt::red);
    parent.setPalette(p);
    parent.setAutoFillBackground(true);
    auto *button = new FontelloButton(Fontello::cross, 30, &parent, true, Qt::white,
                                      Qt::transparent, Qt::white);
    button->setBgColor(Qt::blue);
    button->move(15, 15);
    showWindow(parent);
    QCOMPARE(PictureTestKit::colourAt(parent.grab(), 17, 17), QColor(Qt::blue));

    QVERIFY(pointerTo(button, QPoint(28, 28)));
    QTRY_VERIFY(button->underMouse());
    const QPixmap hovered = parent.grab();
    QCOMPARE(PictureTestKit::colourAt(hovered, 17, 17), QColor(Qt::red));
    QCOMPARE(PictureTestKit::colourAt(hovered, 42, 17), QColor(Qt::red));
    QCOMPARE(PictureTestKit::colourAt(hovered, 5, 5), QColor(Qt::red));
}

void TestPointer::releaseAtEdges_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last column") << -1 << "clicked";
    QTest::newRow("one past the width") << 0 << "cancelled";
}

void TestPointer::releaseAtEdges()
{
    QFETCH(int, dx);
    QFETCH(QString, expected);
    QWidget window;
    window.resize(200, 100);
    auto *label = new ClickableLabel(&window);
    label->setGeometry(20, 20, 80, 30);
    showWindow(window);
    QStringList seen;
    connect(label, &ClickableLabel::clicked, this, [&] { seen << "clicked"; });
    connect(label, &ClickableLabel::cancelled, this, [&] { seen << "cancelled"; });

    QVERIFY(pointerTo(label, QPoint(10, 10)));
    QVERIFY(xdotool({"mousedown", "1"}));
    QTRY_VERIFY(label->isPressed());
    QVERIFY(pointerTo(label, QPoint(label->width() + dx, 10)));
    QVERIFY(xdotool({"mouseup", "1"}));
    QTRY_COMPARE(seen.join(' '), expected);
    QVERIFY(!label->isPressed());

    // A right click is no click.
    seen.clear();
    QVERIFY(pointerTo(label, QPoint(10, 10)));
    QVERIFY(xdotool({"click", "3"}));
    QTest::qWait(100);
    QCOMPARE(seen.join(' '), QString());
}

void TestPointer::hoverLook()
{
    QWidget window;
    window.resize(200, 100);
    auto *label = new ClickableLabel(&window);
    label->setGeometry(20, 20, 80, 30);
    label->setHoverBackgroundColor(Qt::green);
    showWindow(window);
    QList<bool> seen;
    connect(label, &ClickableLabel::hover, this, [&](bool on) { seen << on; });
    QVERIFY(pointerTo(label, QPoint(10, 10)));
    QTRY_COMPARE(seen, QList<bool>{true});
    QVERIFY(label->styleSheet().contains("background-color: #ff00ff00;"));
    QCOMPARE(PictureTestKit::colourAt(window.grab(), 25, 25), QColor(Qt::green));
    QVERIFY(pointerTo(&window, QPoint(150, 80)));
    QTRY_COMPARE(seen, (QList<bool>{true, false}));
    QVERIFY(label->styleSheet().contains("background-color: #ffffffff;"));
}

TAVO_TEST_MAIN(TestPointer)
#include "tst_pointer.moc"
