// The tag chip under a real pointer: marks while hovering, clicks, the disabled chip and
// names shown as they are.
#include "tagtestkit.h"

#include "editors/taglabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <memory>

using namespace TagTestKit;

namespace {

const QString removeText = QStringLiteral(" \u00d7 ");
const QString arrowText = QStringLiteral(" >");

QLabel *labelWithText(TagLabel *chip, const QString &text)
{
    for (QLabel *label : chip->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The chip in a window of its own, away from the screen corner the pointer parks in.
struct Chip
{
    QWidget window;
    TagLabel *chip;
    QLabel *remove;
    QLabel *arrow;
    explicit Chip(const QString &text = QStringLiteral("bug"))
    {
        window.setGeometry(200, 200, 500, 80);
        auto *layout = new QHBoxLayout(&window);
        chip = new TagLabel(&window);
        chip->setText(text);
        layout->addWidget(chip);
        layout->addStretch();
        remove = labelWithText(chip, removeText);
        arrow = labelWithText(chip, arrowText);
    }
    QPoint centre() const { return chip->rect().center(); }
};

} // namespace

class TestTagLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newChip();
    void hoverSwitchesMarks();
    void presses_data();
    void presses();
    void disabledChipIgnoresThePointer();
    void hoverAfterHideMarks();
    void textIsKeptAndShownLiterally_data();
    void textIsKeptAndShownLiterally();
};

void TestTagLabel::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    setUp();
}

void TestTagLabel::init()
{
    QVERIFY(moveAway());
}

void TestTagLabel::newChip()
{
    Chip c{QString()};
    QVERIFY(showActive(&c.window));
    QVERIFY(c.remove && c.arrow);
    QCOMPARE(c.chip->text(), QString());
    QVERIFY(c.arrow->isVisible());
    QVERIFY(!c.remove->isVisible());
}

void TestTagLabel::hoverSwitchesMarks()
{
    Chip c;
    QVERIFY(showActive(&c.window));
    QSignalSpy left(c.chip, &TagLabel::mouseLeaved);
    const int width = c.chip->width();

    QVERIFY(moveTo(c.chip, c.centre()));
    QTRY_VERIFY(c.remove->isVisible());
    QVERIFY(!c.arrow->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(c.chip->width(), width);
    QCOMPARE(left.count(), 0);

    QVERIFY(moveAway());
    QTRY_VERIFY(c.arrow->isVisible());
    QVERIFY(!c.remove->isVisible());
    QTRY_COMPARE(left.count(), 1);
    QCOMPARE(c.chip->width(), width);
    QTest::qWait(50);
    QCOMPARE(left.count(), 1);
}

void TestTagLabel::presses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("removes");
    QTest::newRow("left") << 1 << true;
    QTest::newRow("middle") << 2 << false;
    QTest::newRow("right") << 3 << false;
}

void TestTagLabel::presses()
{
    QFETCH(int, button);
    QFETCH(bool, removes);
    Chip c;
    QVERIFY(showActive(&c.window));
    QSignalSpy clicked(c.chip, &TagLabel::clicked);
    QVERIFY(clickAt(c.chip, c.centre(), button));
    if (removes) {
        QTRY_COMPARE(clicked.count(), 1);
        QVERIFY(c.chip->isHidden());
    } else {
        QTest::qWait(100);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(c.chip->isVisible());
        QVERIFY(c.remove->isVisible());
    }
    QCOMPARE(c.chip->text(), QStringLiteral("bug"));
}

void TestTagLabel::disabledChipIgnoresThePointer()
{
    Chip c;
    c.chip->setEnabled(false);
    QVERIFY(showActive(&c.window));
    QSignalSpy clicked(c.chip, &TagLabel::clicked);
    QSignalSpy left(c.chip, &TagLabel::mouseLeaved);

    QVERIFY(moveTo(c.chip, c.centre()));
    QTest::qWait(100);
    QVERIFY(!c.remove->isVisible());
    QVERIFY(c.arrow->isVisible());
    QVERIFY(xdotool({"click", "1"}));
    QTest::qWait(100);
    QVERIFY(c.chip->isVisible());
    QVERIFY(moveAway());
    QTest::qWait(100);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(left.count(), 0);
    QVERIFY(c.arrow->isVisible());

    // Marks hidden by the owner stay hidden under the pointer.
    c.chip->hideMarks();
    QVERIFY(moveTo(c.chip, c.centre()));
    QTest::qWait(100);
    QVERIFY(!c.remove->isVisible());
    QVERIFY(!c.arrow->isVisible());
}

void TestTagLabel::hoverAfterHideMarks()
{
    Chip c;
    QVERIFY(showActive(&c.window));
    c.chip->hideMarks();
    QVERIFY(!c.remove->isVisible());
    QVERIFY(!c.arrow->isVisible());

    QVERIFY(moveTo(c.chip, c.centre()));
    QTRY_VERIFY(c.remove->isVisible());
    QVERIFY(!c.arrow->isVisible());
    QVERIFY(moveAway());
    QTRY_VERIFY(c.arrow->isVisible());
    QVERIFY(!c.remove->isVisible());

    c.chip->hideMarks();
    c.chip->showArrow();
    QVERIFY(c.arrow->isVisible());
    QVERIFY(!c.remove->isVisible());
}

void TestTagLabel::textIsKeptAndShownLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("html") << QStringLiteral("<img src=\"file:///dev/zero\">");
    QTest::newRow("bold markup") << QStringLiteral("<b>x</b>&amp;");
    QTest::newRow("long") << QString(200, QLatin1Char('w'));
    QTest::newRow("right to left")
        << QStringLiteral("\u05D1\u05D0\u05D2 \u0627\u0644\u062E\u0637\u0623");
    QTest::newRow("sentinel-like") << QStringLiteral("+-&#^>");
    QTest::newRow("blanks") << QStringLiteral("  two  ");
}

void TestTagLabel::textIsKeptAndShownLiterally()
{
    QFETCH(QString, text);
    Chip c(QStringLiteral("old"));
    c.chip->hide();
    c.chip->setText(text);
    QCOMPARE(c.chip->text(), text);
    QVERIFY(showActive(&c.window));
    QVERIFY(c.chip->isHidden());

    c.chip->show();
    QLabel *shown = labelWithText(c.chip, text);
    QVERIFY(shown);
    // Drawn as the characters given: as wide as their plain-text advance.
    QFont bold = shown->font();
    const int advance = QFontMetrics(bold).horizontalAdvance(text);
    QVERIFY2(shown->sizeHint().width() >= advance,
             qPrintable(QStringLiteral("%1 < %2").arg(shown->sizeHint().width()).arg(advance)));
    QImage picture = c.chip->grab().toImage();
    QVERIFY(!picture.isNull());
}

TAVO_TEST_MAIN(TestTagLabel)
#include "tst_taglabel.moc"
