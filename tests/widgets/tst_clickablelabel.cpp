#include "picturetestkit.h"
#include "testhome.h"

#include "app/uimetrics.h"
#include "widgets/clickablelabel.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// What the label emitted, as one comparable string ("pressed clicked").
class SignalLog
{
public:
    explicit SignalLog(ClickableLabel *label)
    {
        QObject::connect(label, &ClickableLabel::pressed, [this] { m_seen << "pressed"; });
        QObject::connect(label, &ClickableLabel::clicked, [this] { m_seen << "clicked"; });
        QObject::connect(label, &ClickableLabel::cancelled, [this] { m_seen << "cancelled"; });
        QObject::connect(label, &ClickableLabel::hover,
                         [this](bool on) { m_seen << (on ? "hover" : "unhover"); });
    }
    QString take()
    {
        const QString s = m_seen.join(' ');
        m_seen.clear();
        return s;
    }

private:
    QStringList m_seen;
};

using LabelAction = std::function<void(ClickableLabel &)>;
Q_DECLARE_METATYPE(LabelAction)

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

static QString rule(const QString &selector, const QString &text, const QString &bg,
                    const QString &radius = QString())
{
    return QStringLiteral(".%1 {color: %2; background-color: %3; %4;}")
        .arg(selector, text, bg, radius);
}

static QString sheet(const QString &text, const QString &bg, const QString &radius = QString())
{
    return rule("ClickableLabel", text, bg, radius) + rule("ClickableMicLabel", text, bg, radius) +
           rule("ScreenButton", text, bg, radius);
}

class TestClickableLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void newLabelHasNoSheet();
    void sheetWriters_data();
    void sheetWriters();
    void percentInValuesIsNotRescanned();
    void disabledLabel();
    void releasePositions_data();
    void releasePositions();
    void otherButtons();
    void notClickable();
    void hoverLooks();
    void hoverPictures();
    void repaintOnHoverLeavesLook();
    void iconFontSize_data();
    void iconFontSize();
    void scaledPictures();
    void circlePictures();
    void badPictureInput();
    void elidedSignals();
    void elidedWithPicture();

private:
    TestHome m_home;
};

void TestClickableLabel::initTestCase()
{
    PictureTestKit::setUp();
}

void TestClickableLabel::newLabelHasNoSheet()
{
    ClickableLabel label;
    QVERIFY(label.styleSheet().isEmpty());
    QCOMPARE(label.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!label.isElide());
}

void TestClickableLabel::sheetWriters_data()
{
    using Action = LabelAction;
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("expected");

    const QString black = "#ff000000", white = "#ffffffff";
    QTest::newRow("text colour default")
        << Action([](ClickableLabel &l) { l.setTextColor(Qt::black); }) << sheet(black, white);
    QTest::newRow("transparent background is none")
        << Action([](ClickableLabel &l) { l.setBackgroundColor(Qt::transparent); })
        << sheet(black, "none");
    QTest::newRow("half transparent keeps alpha")
        << Action([](ClickableLabel &l) { l.setBackgroundColor(QColor(255, 0, 0, 128)); })
        << sheet(black, "#80ff0000");
    QTest::newRow("corners 5 radius 4")
        << Action([](ClickableLabel &l) { l.setCornerRadius(5, 4); })
        << sheet(black, white, "border-top-left-radius: 4px;border-bottom-left-radius: 4px;");
    QTest::newRow("all corners") << Action([](ClickableLabel &l) { l.setBorderRadius(3); })
                                 << sheet(black, white,
                                          "border-top-left-radius: 3px;border-top-right-radius: "
                                          "3px;border-bottom-left-radius: "
                                          "3px;border-bottom-right-radius: 3px;");
    QTest::newRow("corners cleared") << Action([](ClickableLabel &l) {
        l.setBorderRadius(3);
        l.setCornerRadius(0, 3);
    }) << sheet(black, white);
    QTest::newRow("negative radius") << Action([](ClickableLabel &l) { l.setCornerRadius(2, -7); })
                                     << sheet(black, white, "border-top-right-radius: 0px;");
    QTest::newRow("not clickable writes normal look") << Action([](ClickableLabel &l) {
        l.setHoverTextColor(Qt::red);
        l.setTextColor(Qt::blue);
        enter(&l);
        l.setClickable(false);
    }) << sheet("#ff0000ff", white);
    QTest::newRow("enter writes hover look") << Action([](ClickableLabel &l) {
        l.setHoverTextColor(Qt::red);
        enter(&l);
    }) << sheet("#ffff0000", "#ffececec");
    QTest::newRow("leave writes normal look") << Action([](ClickableLabel &l) {
        enter(&l);
        leave(&l);
    }) << sheet(black, white);
    QTest::newRow("hover setters write nothing") << Action([](ClickableLabel &l) {
        l.setTextColor(Qt::green);
        l.setHoverTextColor(Qt::red);
        l.setHoverBackgroundColor(Qt::blue);
        l.setDisabledTextColor(Qt::yellow);
    }) << sheet("#ff00ff00", white);
}

void TestClickableLabel::sheetWriters()
{
    using Action = LabelAction;
    QFETCH(Action, action);
    QFETCH(QString, expected);
    ClickableLabel label;
    action(label);
    QCOMPARE(label.styleSheet(), expected);
}

void TestClickableLabel::percentInValuesIsNotRescanned()
{
    QCOMPARE(ClickableLabel::styleTemplate().count("%1"), 3);
    ClickableLabel label;
    label.setBorderRadius(0);
    QVERIFY(!label.styleSheet().contains('%'));
}

void TestClickableLabel::disabledLabel()
{
    ClickableLabel label;
    SignalLog log(&label);
    label.setEnabled(false);
    QCOMPARE(label.styleSheet(), sheet("#ffc8c8c8", "#ffffffff"));
    enter(&label);
    QCOMPARE(log.take(), QString());
    QCOMPARE(label.styleSheet(), sheet("#ffc8c8c8", "#ffffffff"));
    leave(&label);
    QCOMPARE(log.take(), QString("unhover"));
    label.setEnabled(true);
    QCOMPARE(label.styleSheet(), sheet("#ff000000", "#ffffffff"));

    label.setDisabledTextColor(QColor(1, 2, 3));
    label.setEnabled(false);
    QCOMPARE(label.styleSheet(), sheet("#ff010203", "#ffffffff"));
}

void TestClickableLabel::releasePositions_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inside") << QPoint(10, 5) << "pressed clicked";
    QTest::newRow("last column") << QPoint(39, 5) << "pressed clicked";
    QTest::newRow("last row") << QPoint(5, 19) << "pressed clicked";
    QTest::newRow("origin") << QPoint(0, 0) << "pressed clicked";
    QTest::newRow("one past width") << QPoint(40, 5) << "pressed cancelled";
    QTest::newRow("one past height") << QPoint(5, 20) << "pressed cancelled";
    QTest::newRow("left of it") << QPoint(-1, 5) << "pressed cancelled";
    QTest::newRow("far away") << QPoint(400, -300) << "pressed cancelled";
}

void TestClickableLabel::releasePositions()
{
    QFETCH(QPoint, release);
    QFETCH(QString, expected);
    ClickableLabel label;
    label.resize(40, 20);
    SignalLog log(&label);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(label.isPressed());
    QTest::mouseRelease(&label, Qt::LeftButton, {}, release);
    QCOMPARE(log.take(), expected);
    QVERIFY(!label.isPressed());
}

void TestClickableLabel::otherButtons()
{
    ClickableLabel label;
    label.resize(40, 20);
    SignalLog log(&label);
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(&label, Qt::MiddleButton, {}, QPoint(5, 5));
    QCOMPARE(log.take(), QString());

    // Any release ends a left press; the later left release finds nothing pressed.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(log.take(), QString("pressed clicked"));
}

void TestClickableLabel::notClickable()
{
    ClickableLabel label;
    label.resize(40, 20);
    label.setClickable(false);
    QVERIFY(!label.isClickable());
    QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
    SignalLog log(&label);
    enter(&label);
    QCOMPARE(label.styleSheet(), sheet("#ff000000", "#ffffffff"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    leave(&label);
    QCOMPARE(log.take(), QString("pressed clicked unhover"));

    label.setHoverTextColor(Qt::red);
    label.setClickable(true);
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label.styleSheet(), sheet("#ff000000", "#ffffffff"));
}

void TestClickableLabel::hoverLooks()
{
    ClickableLabel label;
    label.setUnderlineOnHover(true);
    label.setHoverBackgroundColor(QColor(10, 20, 30));
    SignalLog log(&label);
    enter(&label);
    QVERIFY(label.font().underline());
    QCOMPARE(label.styleSheet(), sheet("#ff000000", "#ff0a141e"));
    // A colour setter under the pointer shows the normal look until the next enter.
    label.setTextColor(Qt::blue);
    QCOMPARE(label.styleSheet(), sheet("#ff0000ff", "#ffffffff"));
    leave(&label);
    QVERIFY(!label.font().underline());
    enter(&label);
    label.resetHover();
    QCOMPARE(label.styleSheet(), sheet("#ff0000ff", "#ffffffff"));
    QVERIFY(!label.font().underline());
    QCOMPARE(log.take(), QString("hover unhover hover unhover"));
}

void TestClickableLabel::hoverPictures()
{
    ClickableLabel label;
    const QPixmap normal = PictureTestKit::solid(8, 8, Qt::red);
    const QPixmap hover = PictureTestKit::solid(8, 8, Qt::blue);
    label.setPixmaps(normal, hover);
    QVERIFY(label.styleSheet().isEmpty());
    QCOMPARE(label.pixmap(Qt::ReturnByValue).cacheKey(), normal.cacheKey());
    enter(&label);
    QCOMPARE(label.pixmap(Qt::ReturnByValue).cacheKey(), hover.cacheKey());
    QVERIFY(label.styleSheet().isEmpty()); // the colours stay
    leave(&label);
    QCOMPARE(label.pixmap(Qt::ReturnByValue).cacheKey(), normal.cacheKey());
    // The background became transparent without a sheet; the next look writes "none".
    QCOMPARE(label.styleSheet(), sheet("#ff000000", "none"));
    label.clearPixmap();
    QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(label.normalPixmap().cacheKey(), normal.cacheKey());
}

void TestClickableLabel::repaintOnHoverLeavesLook()
{
    ClickableLabel label;
    label.setRepaintOnHover(true);
    SignalLog log(&label);
    enter(&label);
    leave(&label);
    QVERIFY(label.styleSheet().isEmpty());
    QCOMPARE(log.take(), QString("unhover"));
}

void TestClickableLabel::iconFontSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0 << 22;
    QTest::newRow("negative") << -5 << 22;
    QTest::newRow("given") << 30 << 30;
}

void TestClickableLabel::iconFontSize()
{
    QFETCH(int, size);
    QFETCH(int, pixels);
    ClickableLabel label;
    label.setIconFontSize(size);
    QCOMPARE(label.font().pixelSize(), pixels);
    QVERIFY2(label.font().family().contains("Awesome", Qt::CaseInsensitive),
             qPrintable(label.font().family()));
    QCOMPARE(label.styleSheet(), sheet("#ff2a73e1", "#ffffffff"));
}

void TestClickableLabel::scaledPictures()
{
    ClickableLabel label;
    const QPixmap wide = PictureTestKit::solid(200, 100, Qt::red);
    const QPixmap tall = PictureTestKit::solid(100, 200, Qt::blue);

    label.setScaledPixmaps(wide, QSize(40, 40), tall);
    QCOMPARE(label.normalPixmap().size(), QSize(40, 20));
    QCOMPARE(label.hoverPixmap().size(), QSize(20, 40));
    label.setScaledPixmaps(wide, QSize(40, 40), tall, QSize(10, 10));
    QCOMPARE(label.hoverPixmap().size(), QSize(5, 10));

    label.setPixmapsToWidth(wide, 50, tall);
    QCOMPARE(label.normalPixmap().size(), QSize(50, 25));
    QCOMPARE(label.hoverPixmap().size(), QSize(50, 100));
    label.setPixmapsToHeight(wide, 10, tall, 30);
    QCOMPARE(label.normalPixmap().size(), QSize(20, 10));
    QCOMPARE(label.hoverPixmap().size(), QSize(15, 30));
    QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(20, 10));
}

void TestClickableLabel::circlePictures()
{
    ClickableLabel label;
    label.setBackgroundColor(Qt::red);
    label.setHoverBackgroundColor(Qt::blue);
    const QPixmap icon = PictureTestKit::solid(4, 4, Qt::white);
    label.setCircleBackgroundPixmap(icon, QSize(20, 20));
    QCOMPARE(label.normalPixmap().size(), QSize(20, 20));
    QCOMPARE(PictureTestKit::colourAt(label.normalPixmap(), 3, 10), QColor(Qt::red));
    QCOMPARE(PictureTestKit::colourAt(label.hoverPixmap(), 3, 10), QColor(Qt::blue));
    QCOMPARE(PictureTestKit::colourAt(label.normalPixmap(), 10, 10), QColor(Qt::white));
    QCOMPARE(label.backgroundColor(), QColor(Qt::transparent));

    label.setThumbnailPixmaps(PictureTestKit::sample(60, 40), QSize(30, 20), 3);
    QCOMPARE(label.normalPixmap().size(), QSize(30, 20));
    QVERIFY(label.normalPixmap().toImage() != label.hoverPixmap().toImage());
}

void TestClickableLabel::badPictureInput()
{
    ClickableLabel label;
    const QPixmap picture = PictureTestKit::solid(10, 10, Qt::red);
    QVERIFY(label.scaledForDevice(QPixmap(), QSize(10, 10)).isNull());
    QVERIFY(label.scaledForDevice(picture, QSize(-3, 10)).isNull());
    QVERIFY(label.scaledToWidthForDevice(picture, -1).isNull());
    QVERIFY(label.scaledToHeightForDevice(picture, 0).isNull());
    label.setScaledPixmaps(QPixmap(), QSize(-1, -1), QPixmap());
    label.setCircleBackgroundPixmap(QPixmap(), QSize(-4, -4));
    label.setThumbnailPixmaps(QPixmap(), QSize(-1, 5), -2);
    label.setVideoThumbnailPixmaps(QPixmap(), QSize(0, 0), 0, true);
    label.setCroppedThumbnailPixmaps(QPixmap(), QSize(10, 10), 3, Qt::black);
    label.setText(QString());
    enter(&label);
    leave(&label);
    label.resize(10, 10);
    label.grab();
    QVERIFY(PictureTestKit::takeWarnings().isEmpty());
}

void TestClickableLabel::elidedSignals()
{
    ClickableLabel label;
    label.setElide(true);
    QVERIFY(label.isElide());
    const int line = label.fontMetrics().lineSpacing();
    label.resize(120, line);
    label.setText(QString("word ").repeated(60));
    QSignalSpy spy(&label, &ElidedLabel2::textElided);
    label.grab();
    QCOMPARE(spy.count(), 0); // cut already is the starting state

    label.resize(4000, 3 * line);
    label.grab();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    label.grab();
    QCOMPARE(spy.count(), 0); // only on a change

    label.resize(120, 3 * line);
    label.grab();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
}

void TestClickableLabel::elidedWithPicture()
{
    ClickableLabel label;
    label.setElide(true);
    label.setText(QString("word ").repeated(60));
    label.setPixmap(PictureTestKit::solid(10, 10, Qt::red));
    label.resize(100, 30);
    QSignalSpy spy(&label, &ElidedLabel2::textElided);
    label.resize(4000, 300);
    label.grab();
    QCOMPARE(spy.count(), 0);
}

TAVO_TEST_MAIN(TestClickableLabel)
#include "tst_clickablelabel.moc"
