// The property chip, its number label and globalTopLeft.
#include "picturetestkit.h"
#include "testhome.h"

#include "app/uimetrics.h"
#include "widgets/digitlabel.h"
#include "widgets/propertylabel.h"

#include <QLabel>
#include <QTextDocument>
#include <QtTest>
#include "testmain.h"

class TestPropertyChip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newChipShowsOnlyBackground();
    void captionHidesButKeepsText();
    void iconFontSize_data();
    void iconFontSize();
    void backgroundAppliedOnlyWhenAsked();
    void clickNeedsPressAndReleaseInside_data();
    void clickNeedsPressAndReleaseInside();
    void avatarRoundWithPlainToolTip();
    void numberAtBottomRight();
    void emptyNumberPaintsLikeLabel();
    void globalTopLeftMapsOrigin();

private:
    TestHome m_home;
};

void TestPropertyChip::initTestCase()
{
    PictureTestKit::setUp();
}

void TestPropertyChip::newChipShowsOnlyBackground()
{
    QWidget window;
    window.setStyleSheet("background: #ff0000;");
    window.resize(200, 60);
    auto *chip = new PropertyLabel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(iconButtonSize + 8, 43);
    QCOMPARE(chip->height(), 43);
    QVERIFY(chip->digitLabel()->isHidden());
    QVERIFY(chip->textLabel()->isHidden());
    QVERIFY(chip->avatarLabel()->isHidden());
    QCOMPARE(chip->textLabel()->font().pixelSize(), 13);
    QCOMPARE(chip->avatarHeight(), 31);
    QVERIFY(chip->styleSheet().contains("background-color: #00000000;"));
    // Transparent: the parent's red shows through the middle of the chip.
    const QPixmap shot = window.grab();
    QCOMPARE(PictureTestKit::colourAt(shot, chip->width() / 2, chip->height() / 2),
             QColor(Qt::red));
}

void TestPropertyChip::captionHidesButKeepsText()
{
    PropertyLabel chip;
    chip.setText("DUE ON");
    QVERIFY(!chip.textLabel()->isHidden());
    chip.setText(QString());
    QVERIFY(chip.textLabel()->isHidden());
    QCOMPARE(chip.text(), QString("DUE ON"));
    chip.setIconText("x");
    QVERIFY(!chip.digitLabel()->isHidden());
    chip.setIconText(QString());
    QVERIFY(chip.digitLabel()->isHidden());
    QCOMPARE(chip.digitLabel()->text(), QString("x"));
}

void TestPropertyChip::iconFontSize_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << -1 << defaultIconFontSize;
    QTest::newRow("given") << 17 << 17;
}

void TestPropertyChip::iconFontSize()
{
    QFETCH(int, given);
    QFETCH(int, expected);
    PropertyLabel chip;
    chip.setIconFontSize(given);
    QCOMPARE(chip.digitLabel()->font().pixelSize(), expected);
    QCOMPARE(chip.digitLabel()->font().family(), QString("FontAwesome"));

    // 0 keeps the size and only switches the family.
    PropertyLabel other;
    QFont f = other.digitLabel()->font();
    f.setPixelSize(23);
    other.digitLabel()->setFont(f);
    other.setIconFontSize(0);
    QCOMPARE(other.digitLabel()->font().pixelSize(), 23);
    QCOMPARE(other.digitLabel()->font().family(), chip.digitLabel()->font().family());
}

void TestPropertyChip::backgroundAppliedOnlyWhenAsked()
{
    PropertyLabel chip;
    const QString before = chip.styleSheet();
    chip.setBackgroundColor(QColor(0x12, 0x34, 0x56));
    QCOMPARE(chip.styleSheet(), before);
    chip.applyBackground();
    QCOMPARE(chip.styleSheet(), QString("PropertyLabel { border-radius: 0px solid transparent; "
                                        "background-color: #ff123456; }"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&chip, &enter);
    QVERIFY(chip.styleSheet().contains("#ffececec"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chip, &leave);
    QVERIFY(chip.styleSheet().contains("#ff123456"));
}

void TestPropertyChip::clickNeedsPressAndReleaseInside_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("inside") << true << QPoint(5, 5) << 1;
    QTest::newRow("outside") << true << QPoint(5, 100) << 0;
    QTest::newRow("no press") << false << QPoint(5, 5) << 0;
}

void TestPropertyChip::clickNeedsPressAndReleaseInside()
{
    QFETCH(bool, press);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    PropertyLabel chip;
    chip.resize(100, 43);
    QSignalSpy clicked(&chip, &PropertyLabel::clicked);
    if (press)
        QTest::mousePress(&chip, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&chip, Qt::RightButton, {}, release);
    QCOMPARE(clicked.count(), clicks);
    // The press is spent: a second release clicks nothing.
    QTest::mouseRelease(&chip, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), clicks);
}

void TestPropertyChip::avatarRoundWithPlainToolTip()
{
    PropertyLabel chip;
    chip.setAvatar(PictureTestKit::solid(80, 40, Qt::green), "<b>Eve</b> & co");
    QVERIFY(!chip.avatarLabel()->isHidden());
    const QPixmap shown = chip.avatarLabel()->pixmap(Qt::ReturnByValue);
    QCOMPARE(shown.size(), QSize(31, 31));
    QCOMPARE(PictureTestKit::alphaAt(shown, 0, 0), 0);
    QCOMPARE(PictureTestKit::colourAt(shown, 15, 15), QColor(Qt::green));
    QTextDocument doc;
    doc.setHtml(chip.avatarLabel()->toolTip());
    QCOMPARE(doc.toPlainText(), QString("<b>Eve</b> & co"));

    const QString tip = chip.avatarLabel()->toolTip();
    chip.setAvatar(QPixmap(), "other");
    QVERIFY(chip.avatarLabel()->isHidden());
    QCOMPARE(chip.avatarLabel()->toolTip(), tip);
}

void TestPropertyChip::numberAtBottomRight()
{
    DigitLabel label;
    label.resize(60, 40);
    label.setStyleSheet("background: white;");
    label.setTextFont(20, QFont::Normal, false);
    label.setFillColor(Qt::blue);
    label.setOutline(Qt::red, 3);
    QCOMPARE(label.xMargin(), 3);
    QCOMPARE(label.yMargin(), 0);
    label.setNumber(7);
    QCOMPARE(label.number(), QString("7"));
    const QPixmap shot = label.grab();
    const QImage img = PictureTestKit::image(shot);
    // The blue fill ends 3 px from the right edge (give or take the glyph's bearing).
    int right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
                right = qMax(right, x);
                bottom = qMax(bottom, y);
            }
        }
    QVERIFY2(right >= 60 - 1 - 3 - 1 && right <= 60 - 1 - 3 + 1,
             qPrintable(QString::number(right)));
    QVERIFY2(bottom >= 40 - 1 - 2 && bottom <= 40 - 1, qPrintable(QString::number(bottom)));
    // The red outline is drawn around it.
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x)
            red = img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 60;
    QVERIFY(red);
}

void TestPropertyChip::emptyNumberPaintsLikeLabel()
{
    DigitLabel digit;
    QLabel plain;
    for (QLabel *l : {static_cast<QLabel *>(&digit), &plain}) {
        l->resize(50, 30);
        l->setText("Ab");
        l->setStyleSheet("background: white; color: black;");
    }
    digit.setOutline(Qt::red, 3);
    QCOMPARE(digit.grab().toImage(), plain.grab().toImage());
}

void TestPropertyChip::globalTopLeftMapsOrigin()
{
    QWidget window;
    auto *child = new QWidget(&window);
    child->move(17, 23);
    window.move(100, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(globalTopLeft(child), window.mapToGlobal(QPoint(17, 23)));
}

TAVO_TEST_MAIN(TestPropertyChip)
#include "tst_propertychip.moc"
