// The idle question: its countdown, its four answers and the look of its round bar.
#include "picturetestkit.h"

#include "kits/qroundprogressbar.h"
#include "taskbar/idledialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

class TestIdleDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void construction();
    void unansweredRejectsOnceAtSixty();
    void answers_data();
    void answers();
    void answerEndsCountdown_data();
    void answerEndsCountdown();
    void languageChangeSetsTextsAgain();
    void barDrawsValueArc();
};

static QRoundProgressBar *bar(IdleDialog &d)
{
    return d.findChild<QRoundProgressBar *>(QStringLiteral("roundBar"));
}

void TestIdleDialog::construction()
{
    IdleDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Idle"));
    QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(d.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(d.isCounting());
    QRoundProgressBar *b = bar(d);
    QVERIFY(b);
    QCOMPARE(b->minimum(), 0.0);
    QCOMPARE(b->maximum(), 60.0);
    QCOMPARE(b->value(), 0.0);
    QCOMPARE(b->valueText(), QStringLiteral("0"));
    QCOMPARE(b->size(), QSize(80, 80));
    QCOMPARE(b->outlinePenWidth(), 10.0);
    QCOMPARE(b->dataPenWidth(), 10.0);
    QCOMPARE(b->palette().color(QPalette::Highlight), QColor(0x25, 0x67, 0xc0));
    QCOMPARE(b->palette().color(QPalette::Inactive, QPalette::Base), QColor(Qt::white));
    auto *label = d.findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(label->text(), QStringLiteral("Are you working?"));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    for (const char *name : {"yesButton", "noButton"}) {
        auto *button = d.findChild<QPushButton *>(QLatin1String(name));
        QCOMPARE(button->minimumWidth(), 70);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
}

void TestIdleDialog::unansweredRejectsOnceAtSixty()
{
    IdleDialog d(nullptr, 2);
    d.show();
    QList<double> barAtReject;
    int acceptedCount = 0;
    connect(&d, &QDialog::rejected, this, [&] { barAtReject << bar(d)->value(); });
    connect(&d, &QDialog::accepted, this, [&] { ++acceptedCount; });
    QTRY_COMPARE(barAtReject.size(), 1);
    QCOMPARE(barAtReject.first(), 60.0);
    QCOMPARE(d.count(), 60);
    QVERIFY(!d.isCounting());
    QVERIFY(!d.isVisible());
    QTest::qWait(50);
    QCOMPARE(barAtReject.size(), 1);
    QCOMPARE(acceptedCount, 0);
    QCOMPARE(bar(d)->valueText(), QStringLiteral("60"));
    // The full circle: nine o'clock on the ring shows the value colour.
    QCOMPARE(PictureTestKit::colourAt(bar(d)->grab(), 7, 40), QColor(0x25, 0x67, 0xc0));
}

enum Answer
{
    Yes,
    No,
    Escape,
    CloseWindow
};
Q_DECLARE_METATYPE(Answer)

static void give(IdleDialog &d, Answer a)
{
    switch (a) {
    case Yes:
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("yesButton")), Qt::LeftButton);
        break;
    case No:
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("noButton")), Qt::LeftButton);
        break;
    case Escape:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
    case CloseWindow:
        d.close();
        break;
    }
}

void TestIdleDialog::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("yes") << Yes << true;
    QTest::newRow("no") << No << false;
    QTest::newRow("escape") << Escape << true;
    QTest::newRow("window closed") << CloseWindow << true;
}

void TestIdleDialog::answers()
{
    QFETCH(Answer, answer);
    QFETCH(bool, accepted);
    IdleDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QSignalSpy acc(&d, &QDialog::accepted);
    QSignalSpy rej(&d, &QDialog::rejected);
    give(d, answer);
    QCOMPARE(acc.count(), accepted ? 1 : 0);
    QCOMPARE(rej.count(), accepted ? 0 : 1);
    QVERIFY(!d.isVisible());
}

void TestIdleDialog::answerEndsCountdown_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("yes") << Yes;
    QTest::newRow("no") << No;
    QTest::newRow("escape") << Escape;
}

void TestIdleDialog::answerEndsCountdown()
{
    QFETCH(Answer, answer);
    IdleDialog d(nullptr, 1);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QSignalSpy acc(&d, &QDialog::accepted);
    QSignalSpy rej(&d, &QDialog::rejected);
    give(d, answer);
    const int answers = acc.count() + rej.count();
    QCOMPARE(answers, 1);
    const int countAtAnswer = d.count();
    QVERIFY(!d.isCounting());
    // Long enough for seventy more ticks had the countdown gone on.
    QTest::qWait(150);
    QCOMPARE(d.count(), countAtAnswer);
    QCOMPARE(acc.count() + rej.count(), answers);
    // A later close of the answered window gives no second answer.
    d.close();
    QCOMPARE(acc.count() + rej.count(), answers);
}

void TestIdleDialog::languageChangeSetsTextsAgain()
{
    IdleDialog d;
    auto *label = d.findChild<QLabel *>(QStringLiteral("label"));
    auto *yes = d.findChild<QPushButton *>(QStringLiteral("yesButton"));
    label->setText(QStringLiteral("x"));
    yes->setText(QStringLiteral("x"));
    d.setWindowTitle(QStringLiteral("x"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&d, &change);
    QCOMPARE(label->text(), QStringLiteral("Are you working?"));
    QCOMPARE(yes->text(), QStringLiteral("Yes"));
    QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("noButton"))->text(), QStringLiteral("No"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Idle"));
}

void TestIdleDialog::barDrawsValueArc()
{
    QRoundProgressBar b;
    b.resize(80, 80);
    QPalette pal = b.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Highlight, QColor(0x25, 0x67, 0xc0));
    pal.setColor(QPalette::Text, Qt::black);
    b.setPalette(pal);
    b.setStyleSheet(QStringLiteral("background-color: white"));
    b.setRange(0, 60);
    b.setOutlinePenWidth(10);
    b.setDataPenWidth(10);
    b.setFormat(QStringLiteral("%v"));
    b.setDecimals(0);
    // A quarter: the arc runs clockwise from twelve to three o'clock.
    b.setValue(15);
    const QPixmap quarter = b.grab();
    // On the ring, half way between twelve and three, and at nine o'clock.
    const int r = 35 - 5 / 2;
    const QPoint onArc(40 + qRound(r * 0.7071), 40 - qRound(r * 0.7071));
    const QPoint offArc(40 - r, 40);
    QCOMPARE(PictureTestKit::colourAt(quarter, onArc.x(), onArc.y()), QColor(0x25, 0x67, 0xc0));
    QCOMPARE(PictureTestKit::colourAt(quarter, offArc.x(), offArc.y()), QColor(Qt::white));
    b.setValue(60);
    const QPixmap full = b.grab();
    QCOMPARE(PictureTestKit::colourAt(full, offArc.x(), offArc.y()), QColor(0x25, 0x67, 0xc0));
    QCOMPARE(b.valueText(), QStringLiteral("60"));
    // Out of range values are held at the ends.
    b.setValue(-5);
    QCOMPARE(b.value(), 0.0);
    b.setValue(99);
    QCOMPARE(b.value(), 60.0);
}

TAVO_TEST_MAIN(TestIdleDialog)
#include "tst_idledialog.moc"
