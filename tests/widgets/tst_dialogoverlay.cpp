// The dimming layer and the white in-window dialog over a real parent.
#include "picturetestkit.h"

#include "widgets/eventfilters.h"
#include "widgets/whitedialogwidgetoverlay.h"

#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include "testmain.h"

class TestDialogOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void followsParentAndDims_data();
    void followsParentAndDims();
    void buttons();
    void answers_data();
    void answers();
    void buttonsStyle();
};

static QWidget *coloured(QWidget &w, const QColor &c)
{
    QPalette p = w.palette();
    p.setColor(QPalette::Window, c);
    w.setPalette(p);
    w.setAutoFillBackground(true);
    return &w;
}

void TestDialogOverlay::followsParentAndDims_data()
{
    QTest::addColumn<QColor>("below");
    QTest::addColumn<QColor>("dimmed");
    QTest::newRow("white") << QColor(Qt::white) << QColor(127, 127, 127);
    QTest::newRow("red") << QColor(Qt::red) << QColor(127, 0, 0);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::black);
}

void TestDialogOverlay::followsParentAndDims()
{
    QFETCH(QColor, below);
    QFETCH(QColor, dimmed);
    QWidget parent;
    coloured(parent, below);
    parent.resize(400, 300);
    QList<QSize> parentSaw;
    // Installed first, so it runs after the overlay's own filter.
    new ResizeEventFilter(&parent, [&](QResizeEvent *e) {
        parentSaw << e->size();
        return false;
    });
    parent.installEventFilter(parent.findChild<ResizeEventFilter *>());
    auto *overlay = new WidgetOverlay(&parent);
    QCOMPARE(overlay->geometry(), QRect(0, 0, 400, 300));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    parentSaw.clear();
    parent.resize(600, 400);
    QCOMPARE(overlay->geometry(), QRect(0, 0, 600, 400));
    QCOMPARE(parentSaw, QList<QSize>{QSize(600, 400)});
    const QPixmap shot = parent.grab();
    for (const QPoint &p : {QPoint(0, 0), QPoint(599, 399), QPoint(450, 350)}) {
        const QColor c = PictureTestKit::colourAt(shot, p.x(), p.y());
        QVERIFY2(qAbs(c.red() - dimmed.red()) <= 1 && qAbs(c.green() - dimmed.green()) <= 1 &&
                     qAbs(c.blue() - dimmed.blue()) <= 1,
                 qPrintable(c.name()));
    }
    // The layer alone: black at alpha 128.
    const QImage layer = PictureTestKit::image(overlay->grab());
    QCOMPARE(qAlpha(layer.pixel(10, 10)), 128);
}

void TestDialogOverlay::buttons()
{
    QWidget parent;
    coloured(parent, Qt::white);
    parent.resize(400, 300);
    auto *overlay = new WhiteDialogWidgetOverlay(&parent);
    overlay->setButtonTexts(QStringLiteral("Cancel"), QStringLiteral("Send"));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QPushButton *cancel = overlay->cancelButton();
    QPushButton *send = overlay->acceptButton();
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(send->text(), QStringLiteral("Send"));
    QVERIFY(cancel->mapTo(overlay, QPoint()).x() + cancel->width() <=
            send->mapTo(overlay, QPoint()).x());
    QCOMPARE(cancel->font().weight(), int(QFont::Bold));
    QCOMPARE(send->font().weight(), int(QFont::Normal));
    QCOMPARE(cancel->font().family(), QStringLiteral("Arial"));
    QVERIFY(send->autoDefault());
    // The box sits in the middle of the dimmed parent.
    QWidget *box = overlay->findChild<QWidget *>(QStringLiteral("whiteBackground"));
    QVERIFY(box);
    QCOMPARE(box->geometry().center(), overlay->rect().center());

    const QImage c = PictureTestKit::image(cancel->grab());
    QCOMPARE(QColor(c.pixel(2, c.height() / 2)), QColor(Qt::white));
    bool blueText = false;
    for (int y = 0; y < c.height() && !blueText; ++y)
        for (int x = 0; x < c.width() && !blueText; ++x)
            blueText = QColor(c.pixel(x, y)) == QColor(0x50, 0x70, 0xf0);
    QVERIFY2(blueText, "the cancel text is #5070f0");
    const QImage s = PictureTestKit::image(send->grab());
    QCOMPARE(QColor(s.pixel(4, s.height() / 2)), QColor(0x38, 0x6a, 0xb3));
}

void TestDialogOverlay::answers_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accept") << true;
    QTest::newRow("cancel") << false;
}

void TestDialogOverlay::answers()
{
    QFETCH(bool, accept);
    QWidget parent;
    parent.resize(400, 300);
    QPointer<WhiteDialogWidgetOverlay> overlay = new WhiteDialogWidgetOverlay(&parent);
    overlay->setButtonTexts(QStringLiteral("Cancel"), QStringLiteral("Send"));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy accepted(overlay.data(), &WhiteDialogWidgetOverlay::accepted);
    bool visibleAtSignal = true;
    connect(overlay.data(), &WhiteDialogWidgetOverlay::accepted, this,
            [&] { visibleAtSignal = overlay->isVisible(); });
    QTest::mouseClick(accept ? overlay->acceptButton() : overlay->cancelButton(), Qt::LeftButton);
    QCOMPARE(accepted.count(), accept ? 1 : 0);
    QVERIFY(!overlay.isNull());
    QVERIFY(!overlay->isVisible());
    if (accept)
        QVERIFY(!visibleAtSignal);
    QTRY_VERIFY(overlay.isNull());
    QCOMPARE(accepted.count(), accept ? 1 : 0);
}

void TestDialogOverlay::buttonsStyle()
{
    QWidget parent;
    parent.resize(400, 300);
    auto *overlay = new WhiteDialogWidgetOverlay(&parent);
    overlay->setButtonTexts(QStringLiteral("Cancel"), QStringLiteral("Send"));
    overlay->setButtonsStyle(QColor(0, 128, 0), QColor(0, 200, 0), 5, 10, 3, QColor(Qt::yellow));
    const QString sheet = overlay->acceptButton()->styleSheet();
    QCOMPARE(overlay->cancelButton()->styleSheet(), sheet);
    QVERIFY(sheet.contains(QLatin1String("background: #ff008000;")));
    QVERIFY(sheet.contains(QLatin1String(":hover { background: #ff00c800; }")));
    QVERIFY(sheet.contains(QLatin1String("color: #ffffff00;")));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const QImage c = PictureTestKit::image(overlay->cancelButton()->grab());
    QCOMPARE(QColor(c.pixel(4, c.height() / 2)), QColor(0, 128, 0));
}

TAVO_TEST_MAIN(TestDialogOverlay)
#include "tst_dialogoverlay.moc"
