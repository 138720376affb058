#include "picturetestkit.h"

#include "app/uimetrics.h"
#include "widgets/fontellobutton.h"

#include <QtTest>
#include "testmain.h"

// Whether an action wrote the button's sheet: a marker sheet survives only when not.
static bool writesSheet(FontelloButton &button, const std::function<void()> &action)
{
    const QString marker = QStringLiteral("FontelloButton {}");
    button.setStyleSheet(marker);
    action();
    return button.styleSheet() != marker;
}

static QString plainSheet(const QString &radius, int glyph, const QString &bg, const QString &fg,
                          const QString &hoverBg, const QString &hoverFg)
{
    return QStringLiteral("FontelloButton {    background-color: %1;   color: %2;   %3;   border: "
                          "none;   font-family: fontello;   font-size: %4px;   margin: 0px;   "
                          "padding: 0px;}FontelloButton:hover {   background-color: %5;   color: "
                          "%6;}")
        .arg(bg, fg, radius, QString::number(glyph), hoverBg, hoverFg);
}

class TestFontelloButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void charset();
    void roundAndSquareSheets();
    void glyphSizes_data();
    void glyphSizes();
    void colourWrites();
    void borderedConstructor_data();
    void borderedConstructor();
    void rotatedPaint();
    void hoverOff();
    void badInput();
};

void TestFontelloButton::initTestCase()
{
    PictureTestKit::setUp();
}

void TestFontelloButton::charset()
{
    QCOMPARE(int(Fontello::cross), 0xFE850);
    QCOMPARE(int(Fontello::volume_1), 0xF25BE);
    QCOMPARE(int(Fontello::paypal), 0xFF342);
    QCOMPARE(Fontello::glyphCode(Fontello::check_empty), ushort(0xF096));
    // Every member shows a glyph of the program's font.
    const QFont font(QString::fromLatin1(Fontello::family), 20);
    const QFontMetrics metrics(font);
    for (int code : {0x25BE, 0xE800, 0xE850, 0xE8C8, 0xF096, 0xF342})
        QVERIFY2(metrics.inFont(QChar(code)), qPrintable(QString::number(code, 16)));
}

void TestFontelloButton::roundAndSquareSheets()
{
    FontelloButton round(Fontello::reply, 30, nullptr, false, Qt::black, Qt::white, Qt::red);
    QCOMPARE(round.size(), QSize(30, 30));
    QCOMPARE(round.text(), QString(QChar(0xE848)));
    QCOMPARE(round.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(round.styleSheet(), plainSheet("border-radius: 14px;", 16, "#00000000", "#ff000000",
                                            "#ffffffff", "#ffff0000"));
    round.setBorder(Corner(5), 4);
    QVERIFY(round.styleSheet().contains("border-radius: 14px;"));
    QVERIFY(!round.styleSheet().contains("top-left"));

    FontelloButton square(nullptr, Fontello::trash_empty, 24, true);
    square.setBorder(Corner(5), 4);
    QCOMPARE(square.styleSheet(),
             plainSheet("border-radius: 0px;border-top-left-radius: 4px;border-bottom-left-radius: "
                        "4px;",
                        16, "#00000000", "#ff000000", "#00000000", "#ff000000"));
    square.setIsSquare(false);
    QVERIFY(square.styleSheet().contains("border-radius: 11px;"));
    square.setIsSquare(true); // clears every rounding
    QVERIFY(square.styleSheet().contains("   border-radius: 0px;;   border: none;"));
}

void TestFontelloButton::glyphSizes_data()
{
    QTest::addColumn<int>("symbol");
    QTest::addColumn<int>("glyph");
    QTest::newRow("default") << int(Fontello::upload_cloud) << 16;
    QTest::newRow("cross") << int(Fontello::cross) << 14;
    QTest::newRow("0xFE82B") << 0xFE82B << 30;
    QTest::newRow("0xFE838") << 0xFE838 << 26;
    QTest::newRow("plain letter") << 0x54 << 16;
}

void TestFontelloButton::glyphSizes()
{
    QFETCH(int, symbol);
    QFETCH(int, glyph);
    FontelloButton button(Fontello::Charset(symbol), 20);
    QVERIFY2(button.styleSheet().contains(QString("font-size: %1px;").arg(glyph)),
             qPrintable(button.styleSheet()));
    QCOMPARE(button.text(), QString(QChar(symbol & 0xFFFF)));
}

void TestFontelloButton::colourWrites()
{
    FontelloButton button(Fontello::cross, 20);
    QVERIFY(!writesSheet(button, [&] {
        button.setColor(Qt::black);
        button.setBgColor(Qt::transparent);
        button.setHoverBgColor(Qt::transparent);
        button.setHoverTextColor(Qt::black);
        button.setSize(20);
        button.setFontSize(14);
        button.setSymbol(Fontello::cross);
        button.setIsSquare(false);
        button.setRotate(45);
        button.setRenderOffset(QPoint(3, 3));
        button.setHover(true);
    }));
    QVERIFY(writesSheet(button, [&] { button.setBorder(Corner(0)); }));
    QVERIFY(writesSheet(button, [&] { button.setHoverBgColor(QColor(1, 2, 3, 4)); }));
    QVERIFY(button.styleSheet().contains("background-color: #04010203;   color: #ff000000;}"));
    QVERIFY(writesSheet(button, [&] { button.setFontSize(9); }));
    QVERIFY(button.styleSheet().contains("font-size: 9px;"));
}

void TestFontelloButton::borderedConstructor_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<QString>("afterSetter");
    QTest::newRow("round") << 6 << "border-radius: 14px;";
    // Square from the full form: no corner declarations until setBorder.
    QTest::newRow("square") << 0 << "   ;   border: none;";
    QTest::newRow("negative radius") << -3 << "   ;   border: none;";
}

void TestFontelloButton::borderedConstructor()
{
    QFETCH(int, radius);
    QFETCH(QString, afterSetter);
    FontelloButton button(Fontello::cross, 30, 12, radius, 2, nullptr, QColor(255, 0, 0, 10),
                          Qt::white, Qt::black, Qt::transparent, Qt::blue);
    QCOMPARE(button.isSquare(), radius <= 0);
    QCOMPARE(button.styleSheet(),
             QStringLiteral("FontelloButton {    background-color: #ffffffff;   color: #ff000000;  "
                            " border: 2px solid #0aff0000;   border-radius: %1px;   font-family: "
                            "fontello;   font-size: 12px;   margin: 0px;   padding: 0px;}"
                            "FontelloButton:hover {   background-color: #00000000;   color: "
                            "#ff0000ff;}")
                 .arg(qMax(0, radius)));
    button.setColor(Qt::green);
    QVERIFY(!button.styleSheet().contains("solid"));
    QVERIFY2(button.styleSheet().contains(afterSetter), qPrintable(button.styleSheet()));
}

void TestFontelloButton::rotatedPaint()
{
    QWidget parent;
    parent.resize(30, 30);
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, Qt::red);
    parent.setPalette(p);
    parent.setAutoFillBackground(true);
    auto *button = new FontelloButton(Fontello::Charset(0x20), 30, &parent, true, Qt::white);
    button->setBgColor(Qt::blue);
    button->setBorder(TopLeftCorner, 12);
    auto colour = [&](int x, int y) { return PictureTestKit::colourAt(parent.grab(), x, y); };
    QCOMPARE(colour(1, 1), QColor(Qt::red));
    QCOMPARE(colour(28, 1), QColor(Qt::blue));
    button->setRotate(90);
    QCOMPARE(button->rotation(), 90.0);
    // The rounded corner went clockwise, from the top left to the top right.
    QCOMPARE(colour(1, 1), QColor(Qt::blue));
    QCOMPARE(colour(28, 1), QColor(Qt::red));
    button->setRotate();
    button->setRenderOffset(QPoint(10, 0));
    QCOMPARE(colour(5, 15), QColor(Qt::red));
    QCOMPARE(colour(15, 15), QColor(Qt::blue));
}

void TestFontelloButton::hoverOff()
{
    FontelloButton button(Fontello::cross, 20);
    button.setHover(false);
    QVERIFY(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(!button.hasHover());
    button.setHover(true);
    QVERIFY(!button.testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestFontelloButton::badInput()
{
    FontelloButton button(Fontello::Charset(0x7FFFFFFF), -10);
    QCOMPARE(button.size(), QSize(0, 0));
    QVERIFY(button.styleSheet().contains("border-radius: 0px;"));
    button.setSize(-1);
    button.setFontSize(-4);
    button.setIsSquare(true);
    button.setBorder(AllCorners, -5);
    QVERIFY(!button.styleSheet().contains("-5px"));
    button.grab();
    QVERIFY(PictureTestKit::takeWarnings().isEmpty());
}

TAVO_TEST_MAIN(TestFontelloButton)
#include "tst_fontellobutton.moc"
