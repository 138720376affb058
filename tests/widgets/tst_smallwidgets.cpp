#include "picturetestkit.h"
#include "testhome.h"

#include "kits/waitingspinnerwidget.h"
#include "widgets/buttonlabel.h"
#include "widgets/clickablewidget.h"
#include "widgets/elidedlabel.h"
#include "widgets/innershadowwidget.h"
#include "widgets/linklabel.h"
#include "widgets/verticallabel.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

static void enter(QWidget *w)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}

static void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// The smallest rectangle of pixels that differ from the corner pixel.
static QRect inkOn(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void elidedLabel();
    void verticalLabel();
    void linkLabelClicksAndLooks();
    void buttonLabelSpinner();
    void buttonLabelClicks_data();
    void buttonLabelClicks();
    void clickableWidget();
    void clickableWidgetSheets();
    void innerShadow();
    void spinnerKit();

private:
    TestHome m_home;
};

void TestSmallWidgets::initTestCase()
{
    PictureTestKit::setUp();
}

void TestSmallWidgets::elidedLabel()
{
    const QString text = QString("long words ").repeated(20);
    ElidedLabel made(text);
    QCOMPARE(made.text(), QString());
    QCOMPARE(made.fullText(), text);
    QCOMPARE(made.textFormat(), Qt::PlainText);
    made.show(); // resize events reach shown widgets
    made.resize(100, 20);
    QVERIFY(made.text().endsWith(QChar(0x2026)));
    QVERIFY(made.fontMetrics().horizontalAdvance(made.text()) <= 100);
    made.resize(4000, 20);
    QCOMPARE(made.text(), text);

    ElidedLabel label;
    label.show();
    label.setContentsMargins(10, 0, 10, 0);
    label.resize(15, 20); // narrower than its margins
    label.setText(text);
    QCOMPARE(label.fullText(), text);
    QCOMPARE(label.text(), label.fontMetrics().elidedText(text, Qt::ElideRight, -5));
    label.setText(QString());
    QCOMPARE(label.text(), QString());
    label.setText("<b>x</b>");
    label.clear();
    QCOMPARE(label.fullText(), QString());
    QCOMPARE(label.text(), QString());
}

void TestSmallWidgets::verticalLabel()
{
    VerticalLabel label("Sample text");
    QCOMPARE(label.direction(), 1);
    const QSize plainHint = label.sizeHint();
    const QSize plainMinimum = label.minimumSizeHint();
    label.setDirection(2);
    QCOMPARE(label.sizeHint(), plainHint.transposed());
    QCOMPARE(label.minimumSizeHint(), plainMinimum.transposed());
    label.setAlignment(Qt::AlignCenter);
    label.resize(20, 100);
    const QRect ink = inkOn(label.grab().toImage());
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.height() > 2 * ink.width(),
             qPrintable(QString("%1x%2").arg(ink.width()).arg(ink.height())));

    label.setDirection(1);
    label.resize(100, 20);
    const QRect flat = inkOn(label.grab().toImage());
    QVERIFY(flat.width() > 2 * flat.height());
}

void TestSmallWidgets::linkLabelClicksAndLooks()
{
    LinkLabel link;
    link.resize(50, 20);
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link.styleSheet(), QString("color: #ff7ea8e8"));
    QSignalSpy clicked(&link, &LinkLabel::clicked);
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(49, 19));
    QCOMPARE(clicked.count(), 1);
    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(50, 5));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(5, 5)); // nothing pressed
    QCOMPARE(clicked.count(), 1);

    enter(&link);
    QCOMPARE(link.styleSheet(), QString("color: #ff90b0e0"));
    QVERIFY(link.font().underline());
    leave(&link);
    QCOMPARE(link.styleSheet(), QString("color: #ff7ea8e8"));
    QVERIFY(!link.font().underline());
}

void TestSmallWidgets::buttonLabelSpinner()
{
    ButtonLabel button;
    button.show();
    QCOMPARE(button.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(button.styleSheet(),
             QString("color: white; background-color: #ff588bd6; border-radius: 3px;"));
    button.setText("Sign in");
    button.resize(200, 40);
    WaitingSpinnerWidget *spinner = button.spinner();
    QVERIFY(spinner);
    QCOMPARE(spinner->innerRadius(), 5);
    QCOMPARE(spinner->lineLength(), 6);
    QCOMPARE(spinner->lineWidth(), 1);

    button.startSpinner();
    QVERIFY(spinner->isSpinning());
    QVERIFY(spinner->isVisibleTo(&button));
    QVERIFY(!button.isEnabled());
    QCOMPARE(button.text(), QString());
    QCOMPARE(spinner->geometry().center(), button.rect().center());

    QSignalSpy clicked(&button, &ButtonLabel::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 0);
    enter(&button);
    QVERIFY(button.styleSheet().contains("#ff588bd6"));

    button.stopSpinner();
    QVERIFY(!spinner->isSpinning());
    QVERIFY(button.isEnabled());
    QCOMPARE(button.text(), QString("Sign in"));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);

    enter(&button);
    QVERIFY(button.styleSheet().contains("#ff7494c3"));
    button.setNormalColor(Qt::red);
    QVERIFY(button.styleSheet().contains("#ff7494c3"));
    leave(&button);
    QVERIFY(button.styleSheet().contains("#ffff0000"));
    button.setHoverColor(Qt::green);
    QVERIFY(button.styleSheet().contains("#ffff0000"));

    button.resize(200, 140);
    QCOMPARE(spinner->innerRadius(), 20);
    QCOMPARE(spinner->lineLength(), 20);
    QCOMPARE(spinner->lineWidth(), 4);
}

void TestSmallWidgets::buttonLabelClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left inside") << int(Qt::LeftButton) << QPoint(79, 39) << 1;
    QTest::newRow("right inside") << int(Qt::RightButton) << QPoint(0, 0) << 1;
    QTest::newRow("left outside") << int(Qt::LeftButton) << QPoint(80, 5) << 0;
}

void TestSmallWidgets::buttonLabelClicks()
{
    QFETCH(int, button);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    ButtonLabel label;
    label.resize(80, 40);
    QSignalSpy clicked(&label, &ButtonLabel::clicked);
    QTest::mousePress(&label, Qt::MouseButton(button), {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::MouseButton(button), {}, release);
    QCOMPARE(clicked.count(), clicks);
}

void TestSmallWidgets::clickableWidget()
{
    ClickableWidget w;
    w.resize(40, 40);
    QVERIFY(w.styleSheet().isEmpty());
    QCOMPARE(w.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicked(&w, &ClickableWidget::clicked);

    enter(&w);
    QCOMPARE(w.styleSheet(), QString("background-color: #ffececec; ; "));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    // The release cleared hovered: no second click until the pointer comes back.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    leave(&w);
    QCOMPARE(w.styleSheet(), QString("background-color: #ffffffff; ; "));
    enter(&w);
    QTest::mouseClick(&w, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    enter(&w);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(40, 5));
    QCOMPARE(clicked.count(), 1);
    enter(&w);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(39, 39));
    QCOMPARE(clicked.count(), 2);

    w.setClickable(false);
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    enter(&w);
    QVERIFY(!w.isHovered());
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 2);
}

void TestSmallWidgets::clickableWidgetSheets()
{
    ClickableWidget w;
    w.setCornerRadius(15, 6);
    QCOMPARE(w.styleSheet(),
             QString("background-color: #ffffffff; border-top-left-radius: 6px; "
                     "border-top-right-radius: 6px; border-bottom-left-radius: 6px; "
                     "border-bottom-right-radius: 6px; ; "));
    w.setHoverColor(Qt::red);
    QVERIFY(w.styleSheet().startsWith("background-color: #ffffffff;"));
    w.setBackgroundColor(Qt::transparent);
    QVERIFY(w.styleSheet().startsWith("background-color: #00000000;"));

    // The sheet's background is drawn for the plain widget.
    ClickableWidget painted;
    painted.resize(20, 20);
    painted.setBackgroundColor(Qt::blue);
    QCOMPARE(PictureTestKit::colourAt(painted.grab(), 10, 10), QColor(Qt::blue));
}

void TestSmallWidgets::innerShadow()
{
    InnerShadowWidget plain;
    plain.resize(100, 60);
    QVERIFY(!plain.leftShadowFrame());
    QVERIFY(plain.findChildren<QFrame *>().isEmpty());

    InnerShadowWidget w;
    w.show();
    w.resize(100, 60);
    w.createShadowFrames();
    QFrame *left = w.leftShadowFrame();
    QFrame *top = w.topShadowFrame();
    QVERIFY(left && top);
    QCOMPARE(left->frameShape(), QFrame::VLine);
    QCOMPARE(top->frameShape(), QFrame::HLine);
    QCOMPARE(left->size(), QSize(5, 60));
    QCOMPARE(top->size(), QSize(100, 5));
    QCOMPARE(left->pos(), QPoint(-6, 0));
    QCOMPARE(top->pos(), QPoint(0, -6));
    auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(left->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->color(), QColor(0, 0, 0, 80));
    QCOMPARE(effect->blurRadius(), 7.0);
    w.resize(140, 90);
    QCOMPARE(left->height(), 90);
    QCOMPARE(top->width(), 140);
}

void TestSmallWidgets::spinnerKit()
{
    QWidget parent;
    parent.resize(100, 50);
    WaitingSpinnerWidget spinner(&parent);
    spinner.setInnerRadius(-3);
    spinner.setLineLength(10);
    spinner.setLineWidth(0);
    spinner.setColor(Qt::red);
    QCOMPARE(spinner.innerRadius(), 0);
    QCOMPARE(spinner.lineWidth(), 1);
    QCOMPARE(spinner.size(), QSize(20, 20));
    spinner.start();
    QCOMPARE(spinner.pos(), QPoint(40, 15));
    QVERIFY(!parent.isEnabled());
    const QImage first = spinner.grab().toImage();
    spinner.rotate();
    QCOMPARE(spinner.currentLine(), 1);
    QVERIFY(spinner.grab().toImage() != first);
    spinner.stop();
    QVERIFY(parent.isEnabled());
    QVERIFY(!spinner.isVisibleTo(&parent));

    QWidget other;
    WaitingSpinnerWidget keeps(&other, false, false);
    keeps.start();
    QVERIFY(other.isEnabled());
    QCOMPARE(keeps.pos(), QPoint(0, 0));
}

TAVO_TEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
