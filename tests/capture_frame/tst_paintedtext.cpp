#include "app/uimetrics.h"
#include "capture_frame/drawer/paintedtext.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <climits>

namespace {
// Key presses as the drawer turns them into editing calls.
enum Key
{
    Type,
    Left,
    Right,
    CtrlLeft,
    CtrlRight,
    ShiftLeft,
    ShiftRight,
    CtrlShiftLeft,
    CtrlShiftRight,
    Home,
    End,
    ShiftHome,
    ShiftEnd,
    Backspace,
    CtrlBackspace,
    Delete,
    CtrlDelete,
    SelectAll,
};

struct Stroke
{
    Key key;
    QString text;
};

void apply(PaintedText &t, const Stroke &s)
{
    switch (s.key) {
    case Type:
        t.insertText(s.text);
        break;
    case Left:
        t.moveCursor(-1, false, false);
        break;
    case Right:
        t.moveCursor(1, false, false);
        break;
    case CtrlLeft:
        t.moveCursor(-1, false, true);
        break;
    case CtrlRight:
        t.moveCursor(1, false, true);
        break;
    case ShiftLeft:
        t.moveCursor(-1, true, false);
        break;
    case ShiftRight:
        t.moveCursor(1, true, false);
        break;
    case CtrlShiftLeft:
        t.moveCursor(-1, true, true);
        break;
    case CtrlShiftRight:
        t.moveCursor(1, true, true);
        break;
    case Home:
        t.moveCursor(INT_MIN, false, false);
        break;
    case End:
        t.moveCursor(INT_MAX, false, false);
        break;
    case ShiftHome:
        t.moveCursor(INT_MIN, true, false);
        break;
    case ShiftEnd:
        t.moveCursor(INT_MAX, true, false);
        break;
    case Backspace:
        t.backspace();
        break;
    case CtrlBackspace:
        t.moveCursor(-1, true, true);
        t.backspace();
        break;
    case Delete:
        t.deleteForward(false);
        break;
    case CtrlDelete:
        t.deleteForward(true);
        break;
    case SelectAll:
        t.moveCursor(INT_MIN, false, false);
        t.moveCursor(INT_MAX, true, false);
        break;
    }
}

using Strokes = QVector<Stroke>;

// A text "hello world" with the caret at `cursor`.
std::unique_ptr<PaintedText> helloWorld(int cursor)
{
    auto t = std::make_unique<PaintedText>(QPoint(50, 80), QString(), 20, Qt::yellow);
    t->insertText(QStringLiteral("hello world"));
    t->moveCursor(INT_MIN, false, false);
    for (int i = 0; i < cursor; ++i)
        t->moveCursor(1, false, false);
    return t;
}
} // namespace

Q_DECLARE_METATYPE(Strokes)

// The text shape: its editing operations, the caret from a point, its bounds and
// the blinking caret as painted.
class TestPaintedText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void editing_data();
    void editing();
    void wordStops_data();
    void wordStops();
    void caretFromPoint_data();
    void caretFromPoint();
    void doubleAndTripleClick();
    void emptyText();
    void fontSize();
    void caretShowsInSecondHalfOfASecond_data();
    void caretShowsInSecondHalfOfASecond();
    void blinkAsksForRepaint();
    void longText();
};

void TestPaintedText::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

void TestPaintedText::editing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<Strokes>("strokes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<QString>("selected");

    QTest::newRow("type ab") << "" << 0 << Strokes{{Type, "ab"}} << "ab" << 2 << "";
    QTest::newRow("ab, Shift+Home")
        << "" << 0 << Strokes{{Type, "ab"}, {ShiftHome, ""}} << "ab" << 0 << "ab";
    QTest::newRow("ab, Shift+Home, c")
        << "" << 0 << Strokes{{Type, "ab"}, {ShiftHome, ""}, {Type, "c"}} << "c" << 1 << "";
    QTest::newRow("Ctrl+Backspace at the end")
        << "hello world" << 11 << Strokes{{CtrlBackspace, ""}} << "hello " << 6 << "";
    QTest::newRow("Ctrl+Delete at 0")
        << "hello world" << 0 << Strokes{{CtrlDelete, ""}} << " world" << 0 << "";
    QTest::newRow("Ctrl+Delete at 5")
        << "hello world" << 5 << Strokes{{CtrlDelete, ""}} << "helloworld" << 5 << "";
    QTest::newRow("Delete at the end")
        << "hello world" << 11 << Strokes{{Delete, ""}} << "hello world" << 11 << "";
    QTest::newRow("Backspace at 0")
        << "hello world" << 0 << Strokes{{Backspace, ""}} << "hello world" << 0 << "";
    QTest::newRow("Backspace at 5")
        << "hello world" << 5 << Strokes{{Backspace, ""}} << "hell world" << 4 << "";
    QTest::newRow("Delete of a selection at the end")
        << "hello world" << 11 << Strokes{{ShiftLeft, ""}, {ShiftLeft, ""}, {Delete, ""}}
        << "hello wor" << 9 << "";
    QTest::newRow("Ctrl+Shift+Right inside a word")
        << "hello world" << 8 << Strokes{{CtrlShiftRight, ""}} << "hello world" << 11 << "world";
    QTest::newRow("Ctrl+Shift+Right on a space")
        << "hello world" << 5 << Strokes{{CtrlShiftRight, ""}} << "hello world" << 11 << "world";
    QTest::newRow("Ctrl+Shift+Right twice")
        << "hello world" << 0 << Strokes{{CtrlShiftRight, ""}, {CtrlShiftRight, ""}}
        << "hello world" << 11 << "world";
    QTest::newRow("Ctrl+Shift+Left twice")
        << "hello world" << 11 << Strokes{{CtrlShiftLeft, ""}, {CtrlShiftLeft, ""}} << "hello world"
        << 5 << "hello";
    QTest::newRow("Ctrl+Shift+Left at the first word")
        << "hello world" << 3 << Strokes{{CtrlShiftLeft, ""}, {CtrlShiftLeft, ""}} << "hello world"
        << 0 << "";
    QTest::newRow("select all, type")
        << "hello world" << 4 << Strokes{{SelectAll, ""}, {Type, "x"}} << "x" << 1 << "";
    QTest::newRow("Shift+Right grows")
        << "hello" << 1 << Strokes{{ShiftRight, ""}, {ShiftRight, ""}} << "hello" << 3 << "el";
    QTest::newRow("plain moves stay inside")
        << "ab" << 0 << Strokes{{Left, ""}, {End, ""}, {Right, ""}} << "ab" << 2 << "";
    QTest::newRow("tabs are word characters")
        << "a\tb c" << 0 << Strokes{{CtrlRight, ""}} << "a\tb c" << 3 << "";
}

void TestPaintedText::editing()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(Strokes, strokes);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);
    QFETCH(QString, selected);
    PaintedText t(QPoint(10, 40), QString(), 20, Qt::red);
    t.insertText(start);
    t.moveCursor(INT_MIN, false, false);
    for (int i = 0; i < cursor; ++i)
        t.moveCursor(1, false, false);
    QCOMPARE(t.cursor(), cursor);
    for (const Stroke &s : strokes)
        apply(t, s);
    QCOMPARE(t.text(), text);
    QCOMPARE(t.cursor(), cursorAfter);
    QCOMPARE(t.selectedText(), selected);
}

void TestPaintedText::wordStops_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QVector<int>>("stops");
    QTest::newRow("Ctrl+Right from 2") << 2 << 1 << QVector<int>{5, 6, 11, 11};
    QTest::newRow("Ctrl+Left from 11") << 11 << -1 << QVector<int>{6, 5, 0, 0};
}

void TestPaintedText::wordStops()
{
    QFETCH(int, cursor);
    QFETCH(int, steps);
    QFETCH(QVector<int>, stops);
    auto t = helloWorld(cursor);
    for (int stop : stops) {
        t->moveCursor(steps, false, true);
        QCOMPARE(t->cursor(), stop);
    }
}

void TestPaintedText::caretFromPoint_data()
{
    QTest::addColumn<int>("dx"); // from the text's end, or from its start when negative
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<int>("cursor");
    QTest::newRow("right of the end, within T") << 10 << true << 11;
    QTest::newRow("left of the start, within T") << -10 << false << 0;
    QTest::newRow("beyond T right: unchanged") << 40 << true << 3;
}

void TestPaintedText::caretFromPoint()
{
    QFETCH(int, dx);
    QFETCH(bool, fromEnd);
    QFETCH(int, cursor);
    auto t = helloWorld(3);
    const QFontMetrics fm(t->font());
    const QRect box = fm.boundingRect(t->text()).translated(t->position());
    const int x = fromEnd ? box.right() + dx : box.left() + dx;
    t->setCursorFromPoint(QPoint(x, box.center().y()), false);
    QCOMPARE(t->cursor(), cursor);
}

void TestPaintedText::doubleAndTripleClick()
{
    auto t = helloWorld(0);
    const QFontMetrics fm(t->font());
    const int y = t->position().y() - 2;
    // A click in the middle of "world", then the double click's word.
    const int w = fm.horizontalAdvance(t->text(), 8);
    t->setCursorFromPoint(QPoint(t->position().x() + w, y), false);
    QCOMPARE(t->cursor(), 8);
    t->selectWord();
    QCOMPARE(t->selectedText(), QStringLiteral("world"));
    // A third click selects everything.
    t->moveCursor(INT_MIN, false, false);
    t->moveCursor(INT_MAX, true, false);
    QCOMPARE(t->selectedText(), QStringLiteral("hello world"));
    // Right of the last character: the caret goes to the end, no word is selected.
    t->setCursorFromPoint(QPoint(t->position().x() + fm.horizontalAdvance(t->text()) + 5, y),
                          false);
    t->selectWord();
    QCOMPARE(t->cursor(), 11);
    QCOMPARE(t->selectedText(), QString());
    // Shift-click extends from the caret.
    t->setCursorFromPoint(QPoint(t->position().x() + fm.horizontalAdvance(t->text(), 6), y), true);
    QCOMPARE(t->selectedText(), QStringLiteral("world"));
}

void TestPaintedText::emptyText()
{
    PaintedText t(QPoint(100, 100), QString(), 20, Qt::red);
    QVERIFY(t.isEmpty());
    QVERIFY(!t.contains(QPoint(100, 100)));
    QVERIFY(!t.contains(QPoint(100, 95)));
    QCOMPARE(t.selectedText(), QString()); // a copy without a selection
    t.insertText(QString());               // a cut without a selection
    QCOMPARE(t.text(), QString());
    QCOMPARE(t.boundingRect().width(), 1);
    t.insertText("x");
    QVERIFY(t.contains(t.boundingRect().center()));
}

void TestPaintedText::fontSize()
{
    PaintedText t(QPoint(0, 0), QString(), 20, Qt::red);
    QCOMPARE(t.font().family(), QStringLiteral("Open Sans"));
    QCOMPARE(t.font().pixelSize(), 20);
    baseFontPixelSize = 14;
    t.setFontSize(20); // 20 x 14 / 15 = 18.67
    QCOMPARE(t.font().pixelSize(), 19);
    t.setFontSize(0);
    QVERIFY(t.font().pixelSize() >= 1);
    baseFontPixelSize = 15;
}

void TestPaintedText::caretShowsInSecondHalfOfASecond_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("caret");
    QTest::newRow("first half") << 250 << false << false;
    QTest::newRow("at 500") << 500 << false << false;
    QTest::newRow("at 501") << 501 << false << true;
    QTest::newRow("second half") << 900 << false << true;
    QTest::newRow("hovered, second half") << 900 << true << false;
}

void TestPaintedText::caretShowsInSecondHalfOfASecond()
{
    QFETCH(int, msec);
    QFETCH(bool, hovered);
    QFETCH(bool, caret);
    PaintedText t(QPoint(40, 60), QString(), 20, Qt::black);
    t.insertText("ab");
    t.moveCursor(-1, false, false); // between 'a' and 'b'
    t.setClock([msec] { return QTime(12, 0, 0, msec); });
    if (hovered)
        t.setHovered(true);
    else
        t.setSelected(true);
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        t.paint(&painter);
    }
    const QFontMetrics fm(t.font(), &image);
    const int x = 40 + fm.horizontalAdvance("a");
    const int h = fm.height() / 2;
    // The caret column, half way up: white when the caret shows.
    int white = 0;
    for (int dx = -1; dx <= 1; ++dx)
        white += (image.pixel(x + dx, 60 - h / 2) & 0xffffff) == 0xffffff ? 1 : 0;
    QCOMPARE(white > 0, caret);
}

void TestPaintedText::blinkAsksForRepaint()
{
    auto *t = new PaintedText(QPoint(40, 60), "blink", 20, Qt::black);
    t->setSelected(true);
    QSignalSpy repaint(t, &PaintedObject::requestRepaint);
    QImage image(200, 120, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        t->paint(&painter);
    }
    QVERIFY(repaint.wait(2000));
    // A timer left behind by a destroyed text does nothing.
    {
        QPainter painter(&image);
        t->paint(&painter);
    }
    delete t;
    QTest::qWait(600);
}

void TestPaintedText::longText()
{
    PaintedText t(QPoint(0, 50), QString(), 20, Qt::black);
    const QString big(100000, QLatin1Char('w'));
    t.insertText(big);
    QCOMPARE(t.cursor(), 100000);
    t.setCursorFromPoint(QPoint(30, 45), false);
    QVERIFY(t.cursor() > 0 && t.cursor() < 10);
    t.moveCursor(1, true, true);
    QCOMPARE(t.selectionLength(), 100000);
    t.setSelected(true);
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    t.paint(&painter);
    t.deleteForward(false);
    QVERIFY(t.isEmpty());
}

TAVO_TEST_MAIN(TestPaintedText)
#include "tst_paintedtext.moc"
