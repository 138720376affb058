// Check-box rows and the three line edits, offscreen.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/checkboxcustom.h"
#include "widgets/checkboxlabel.h"
#include "widgets/lineeditnote.h"
#include "widgets/lineeditwithfocusgrab.h"
#include "widgets/lineeditwithfocusselection.h"

#include <QLabel>
#include <QLayout>
#include <QtTest>
#include "testmain.h"

// Counts the box's paint events.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

class TestLineEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkBoxSetCheckedQuiet();
    void checkBoxUserToggle_data();
    void checkBoxUserToggle();
    void checkBoxTextAndCorners();
    void checkBoxGlyphHover();
    void intValue_data();
    void intValue();
    void validateRestores_data();
    void validateRestores();
    void clickStartsInput();
    void fifthCharacterRefused();
    void modifiersIgnored();
    void noteStyleAndPainting();
    void selectionKeptWhole();

private:
    TestHome m_home;
};

void TestLineEdits::initTestCase()
{
    PictureTestKit::setUp();
    QCOMPARE(LineEditWithFocusGrab::minimumValue(), 10);
}

void TestLineEdits::checkBoxSetCheckedQuiet()
{
    CheckBoxLabel row;
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    PaintCounter counter;
    row.box()->installEventFilter(&counter);
    QSignalSpy toggled(&row, &CheckBoxLabel::checked);
    row.setChecked(false);
    QCOMPARE(counter.paints, 0);
    row.setChecked(true);
    QVERIFY(row.isChecked());
    QVERIFY(counter.paints >= 1);
    QCOMPARE(row.box()->glyph(), QString(QChar(0xE80F)));
    const int after = counter.paints;
    row.setChecked(true);
    QCOMPARE(counter.paints, after);
    QCOMPARE(toggled.count(), 0);
}

void TestLineEdits::checkBoxUserToggle_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("toggles");
    QTest::newRow("left inside") << int(Qt::LeftButton) << QPoint(3, 3) << 1;
    QTest::newRow("left, released outside") << int(Qt::LeftButton) << QPoint(3, 300) << 0;
    QTest::newRow("right") << int(Qt::RightButton) << QPoint(3, 3) << 0;
}

void TestLineEdits::checkBoxUserToggle()
{
    QFETCH(int, button);
    QFETCH(QPoint, release);
    QFETCH(int, toggles);
    CheckBoxLabel row;
    row.resize(100, 30);
    QSignalSpy toggled(&row, &CheckBoxLabel::checked);
    QTest::mousePress(&row, Qt::MouseButton(button), {}, QPoint(3, 3));
    QTest::mouseRelease(&row, Qt::MouseButton(button), {}, release);
    QCOMPARE(toggled.count(), toggles);
    QCOMPARE(row.isChecked(), toggles == 1);
    if (toggles)
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
}

void TestLineEdits::checkBoxTextAndCorners()
{
    CheckBoxLabel row;
    QVERIFY(row.textLabel()->isHidden());
    row.setText("Show suggested tags");
    QVERIFY(!row.textLabel()->isHidden());
    row.setText(QString());
    QVERIFY(row.textLabel()->isHidden());
    row.setCornerRadius(7);
    QCOMPARE(row.styleSheet(),
             QString("CheckBoxLabel{ background:transparent;  border-color: transparent; "
                     "border-top-left-radius: 7px;border-top-right-radius: 7px;"
                     "border-bottom-left-radius: 7px;border-bottom-right-radius: 7px; } "
                     "CheckBoxLabel::hover{background:#ececec;}"));
    QCOMPARE(row.layout()->contentsMargins(), QMargins(3, 0, 0, 0));
}

void TestLineEdits::checkBoxGlyphHover()
{
    CheckBoxCustom box;
    QCOMPARE(box.glyph(), QString(QChar(0xF096)));
    QCOMPARE(box.penColor(), QColor(0x79, 0x79, 0x79));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    QCOMPARE(box.penColor(), QColor(0x11, 0x11, 0x11));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    QVERIFY(!box.isHovered());
}

void TestLineEdits::intValue_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << ""
                       << "0" << 10;
    QTest::newRow("8000") << ""
                          << "8000" << 10;
    QTest::newRow("no number") << ""
                               << "12a" << 10;
    QTest::newRow("7999") << ""
                          << "7999" << 7999;
    QTest::newRow("10") << ""
                        << "10" << 10;
    QTest::newRow("empty, nothing before") << ""
                                           << "" << 10;
    QTest::newRow("empty, 300 before") << "300"
                                       << "" << 300;
    QTest::newRow("empty, 9999 before") << "9999"
                                        << "" << 10;
}

void TestLineEdits::intValue()
{
    QFETCH(QString, last);
    QFETCH(QString, text);
    QFETCH(int, value);
    LineEditWithFocusGrab edit;
    edit.setText(last);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3));
    edit.setText(text);
    QCOMPARE(edit.intValue(), value);
}

void TestLineEdits::validateRestores_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("edits");
    QTest::newRow("250, nothing typed") << "250"
                                        << ""
                                        << "250" << 1;
    QTest::newRow("9999, nothing typed") << "9999"
                                         << ""
                                         << "10" << 1;
    QTest::newRow("300 typed") << "250"
                               << "300"
                               << "300" << 0;
    QTest::newRow("out of range typed") << "250"
                                        << "9"
                                        << "250" << 1;
    QTest::newRow("letters typed") << "250"
                                   << "ab"
                                   << "250" << 1;
}

void TestLineEdits::validateRestores()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, edits);
    LineEditWithFocusGrab edit;
    edit.setText(before);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(edit.isActive());
    QVERIFY(edit.text().isEmpty());
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    QTest::keyClicks(&edit, typed);
    edited.clear();
    edit.validateText();
    QCOMPARE(edit.text(), after);
    QCOMPARE(edited.count(), edits);
    if (edits)
        QCOMPARE(edited.at(0).at(0).toString(), after);
    QVERIFY(!edit.isActive());
    QVERIFY(!edit.hasSelectedText());
    QVERIFY(edit.styleSheet().contains("color: #ffffff;"));
}

void TestLineEdits::clickStartsInput()
{
    LineEditWithFocusGrab edit;
    edit.setText("250");
    QCOMPARE(edit.width(), 46);
    QSignalSpy clicked(&edit, &LineEditWithFocusGrab::mouseClicked);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(edit.lastValue(), QString("250"));
    QVERIFY(edit.styleSheet().contains("color: #fc7300;"));
    // A second click on the empty field keeps the remembered value.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(edit.lastValue(), QString("250"));
}

void TestLineEdits::fifthCharacterRefused()
{
    LineEditWithFocusGrab edit;
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClicks(&edit, "12345");
    QCOMPARE(edit.text(), QString("1234"));
}

void TestLineEdits::modifiersIgnored()
{
    LineEditWithFocusGrab edit;
    edit.setText("77");
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3));
    // Ctrl+A would select all; with the modifier dropped it types "a".
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("a"));
}

void TestLineEdits::noteStyleAndPainting()
{
    LineEditNote empty;
    QCOMPARE(empty.borderColor(), QColor(Qt::blue));
    QVERIFY(empty.styleSheet().contains("color: #8ab9ff;"));
    QCOMPARE(empty.alignment(), Qt::AlignCenter);
    empty.setText("typed");
    QVERIFY(empty.styleSheet().contains("color: #8ab9ff;")); // typing alone does not restyle
    empty.updateStyleSheet();
    QVERIFY(empty.styleSheet().contains("color: #FFFFFF;"));
    empty.setBorderColor(QColor(0x80, 0x10, 0x20, 0x40));
    QVERIFY(empty.styleSheet().startsWith("border-color: #40801020;"));

    LineEditNote field("a@b.c");
    field.resize(300, 50);
    field.setBorderColor(Qt::red);
    const QImage bare = field.grab().toImage();
    field.setNote(QString());
    QCOMPARE(field.grab().toImage(), bare);
    field.setNote("Wrong password");
    QCOMPARE(field.note(), QString("Wrong password"));
    QVERIFY(field.grab().toImage() != bare);
}

void TestLineEdits::selectionKeptWhole()
{
    LineEditWithFocusSelection edit;
    edit.setText("https://example.com/link");
    edit.setReadOnly(true);
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    for (const QPoint at : {QPoint(5, 5), QPoint(100, 10), QPoint(190, 20)}) {
        QTest::mouseClick(&edit, Qt::LeftButton, {}, at);
        QCOMPARE(edit.selectedText(), edit.text());
    }
}

TAVO_TEST_MAIN(TestLineEdits)
#include "tst_lineedits.moc"
