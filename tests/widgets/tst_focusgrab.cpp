// The number field's keyboard grab on the X server of the test run: once the field is
// hidden, loses the focus or goes away, typing reaches other windows again.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/lineeditwithfocusgrab.h"

#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

static bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

static bool clickAt(const QWidget *w, QPoint local)
{
    const QPoint g = w->mapToGlobal(local);
    return xdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())}) &&
           xdotool({"click", "1"});
}

class TestFocusGrab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabEnds_data();
    void grabEnds();
    void grabHoldsWhileActive();

private:
    TestHome m_home;
};

void TestFocusGrab::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    PictureTestKit::setUp();
}

void TestFocusGrab::grabEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("hidden") << "hide";
    QTest::newRow("focus lost") << "focus";
    QTest::newRow("destroyed") << "delete";
}

void TestFocusGrab::grabEnds()
{
    QFETCH(QString, how);
    QWidget a;
    a.setWindowFlags(Qt::FramelessWindowHint);
    a.setGeometry(50, 50, 200, 60);
    QPointer<LineEditWithFocusGrab> field = new LineEditWithFocusGrab(&a);
    field->setGeometry(10, 10, 46, 30);
    field->setText("250");
    auto *sameWindow = new QLineEdit(&a);
    sameWindow->setGeometry(80, 10, 100, 30);
    a.show();
    QWidget b;
    b.setWindowFlags(Qt::FramelessWindowHint);
    b.setGeometry(50, 200, 200, 60);
    auto *other = new QLineEdit(&b);
    other->setGeometry(10, 10, 150, 30);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QVERIFY(QTest::qWaitForWindowExposed(&b));

    QVERIFY(clickAt(field, QPoint(10, 10)));
    QTRY_VERIFY(field->isActive());
    QCOMPARE(QWidget::keyboardGrabber(), field.data());

    if (how == "hide")
        field->hide();
    else if (how == "focus")
        QVERIFY(clickAt(sameWindow, QPoint(10, 10)));
    else
        delete field;
    QTRY_VERIFY(QWidget::keyboardGrabber() == nullptr);

    QVERIFY(xdotool({"windowfocus", "--sync", QString::number(b.winId())}));
    QVERIFY(clickAt(other, QPoint(10, 10)));
    QTRY_VERIFY(other->hasFocus());
    QVERIFY(xdotool({"type", "--delay", "30", "abc"}));
    QTRY_COMPARE(other->text(), QString("abc"));
    if (field)
        QVERIFY(field->text().isEmpty());
}

void TestFocusGrab::grabHoldsWhileActive()
{
    // The control case: while the input runs, typing goes to the field, wherever the
    // pointer is.
    QWidget a;
    a.setWindowFlags(Qt::FramelessWindowHint);
    a.setGeometry(50, 50, 200, 60);
    auto *field = new LineEditWithFocusGrab(&a);
    field->setGeometry(10, 10, 46, 30);
    field->setText("250");
    a.show();
    QWidget b;
    b.setWindowFlags(Qt::FramelessWindowHint);
    b.setGeometry(50, 200, 200, 60);
    auto *other = new QLineEdit(&b);
    other->setGeometry(10, 10, 150, 30);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QVERIFY(QTest::qWaitForWindowExposed(&b));

    QVERIFY(clickAt(field, QPoint(10, 10)));
    QTRY_VERIFY(field->isActive());
    const QPoint g = other->mapToGlobal(QPoint(10, 10));
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())}));
    QVERIFY(xdotool({"type", "--delay", "30", "321"}));
    QTRY_COMPARE(field->text(), QString("321"));
    QVERIFY(other->text().isEmpty());
    field->validateText();
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

TAVO_TEST_MAIN(TestFocusGrab)
#include "tst_focusgrab.moc"
