// The drawing toolbar on a test drawer, on a private X server: clicks as the overlay
// sees them, letters typed with xdotool and read by the real input hook, and the swatch
// as painted.
#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/buttonshints.h"
#include "capture_frame/drawer/drawer.h"
#include "capture_frame/screenbutton.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "processrunner.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"

#include "testmain.h"
#include <QSignalSpy>
#include <QtTest>

// Named, not anonymous: the test class has a member of this type.
namespace screenshotsmenu_test {

// The overlay's part: it sets the frame mode the toolbar reads.
class HostDrawer : public Drawer
{
public:
    QImage imageDisplay() override { return {}; }
    void setFrameMode(int mode) { m_frameMode = mode; }
};

} // namespace screenshotsmenu_test
using screenshotsmenu_test::HostDrawer;

namespace {

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

struct Spies
{
    explicit Spies(ScreenshotsButtonMenu *m)
        : mode(m, &ScreenshotsButtonMenu::modeSelected),
          colour(m, &ScreenshotsButtonMenu::colorSelected),
          colourMode(m, &ScreenshotsButtonMenu::changeToColorMode)
    {
    }
    // "mode 3", "colour #da0000", "colours", or "" for nothing.
    QString what() const
    {
        QStringList out;
        for (const auto &a : mode)
            out << "mode " + QString::number(a.at(0).toInt());
        for (const auto &a : colour)
            out << "colour " + a.at(0).value<QColor>().name();
        for (int i = 0; i < colourMode.count(); ++i)
            out << "colours";
        return out.join(", ");
    }
    QSignalSpy mode;
    QSignalSpy colour;
    QSignalSpy colourMode;
};

} // namespace

class TestScreenshotsMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rowLooks();
    void clicks_data();
    void clicks();
    void letters_data();
    void letters();
    void letterOfTheTextBeingEdited();
    void swatchIsACircle();
    void checkedToolTakesItsColour();
    void hints();

private:
    void setRow(ScreenButton::ButtonState state, int checked);

    HostDrawer *m_drawer = nullptr;
    ScreenshotsButtonMenu *m_menu = nullptr;
};

void TestScreenshotsMenu::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
    m_drawer = new HostDrawer;
    m_drawer->setWindowFlag(Qt::FramelessWindowHint);
    m_drawer->setGeometry(0, 0, 640, 480);
    m_menu = new ScreenshotsButtonMenu(m_drawer);
    m_menu->move(20, 420);
    m_drawer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_drawer));
    QSignalSpy started(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::hookStarted);
    KeyMouseEventsTracker::instance()->startUiohookWorker();
    QVERIFY(started.wait(5000));
}

void TestScreenshotsMenu::cleanupTestCase()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
    QCoreApplication::sendPostedEvents();
    delete m_drawer;
}

void TestScreenshotsMenu::init()
{
    m_drawer->reset();
    m_drawer->show();
    m_drawer->setFrameMode(4);
    m_drawer->changeDrawingMode(Drawer::NoMode);
    setRow(ScreenButton::ToolState, -1);
}

// As the overlay does: the whole row in one state, one button checked.
void TestScreenshotsMenu::setRow(ScreenButton::ButtonState state, int checked)
{
    for (ScreenButton *b : m_menu->buttons())
        b->setState(state);
    if (checked >= 0)
        m_menu->buttons().at(checked)->setChecked(true);
}

void TestScreenshotsMenu::rowLooks()
{
    const QList<ScreenButton *> &b = m_menu->buttons();
    QCOMPARE(b.size(), 11);
    QStringList hints;
    QString keys;
    for (ScreenButton *button : b) {
        hints << button->hint();
        keys += button->key();
        QCOMPARE(button->size(), QSize(30, 30));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(hints.first(), QStringLiteral("Rectangle (Q)"));
    QCOMPARE(hints.last(), QStringLiteral("Close (DOUBLE ESC)"));
    QCOMPARE(keys, QStringLiteral("QWEASDZXC  "));
    QCOMPARE(b.at(0)->color(), QColor("#da0000"));
    QCOMPARE(b.at(0)->text(), QString(QChar(0xE907)));
    QVERIFY(!b.at(9)->isCheckable() && !b.at(10)->isCheckable());
}

void TestScreenshotsMenu::clicks_data()
{
    QTest::addColumn<int>("state"); // of the row
    QTest::addColumn<int>("mode");  // drawing mode
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("emitted");
    QTest::addColumn<bool>("checkedAfter");
    const int tool = ScreenButton::ToolState;
    const int colour = ScreenButton::ColorState;
    QTest::newRow("a tool") << tool << 0 << -1 << 1 << "mode 1" << true;
    QTest::newRow("active rectangle again") << tool << 1 << 0 << 0 << "colours" << false;
    QTest::newRow("active pixelator again") << tool << 5 << 5 << 5 << "mode 5" << true;
    QTest::newRow("save") << tool << 1 << 0 << 6 << "mode 6" << true;
    QTest::newRow("undo in colour state") << colour << 1 << -1 << 9 << "mode 9" << false;
    QTest::newRow("close in colour state") << colour << 1 << -1 << 10 << "mode 10" << false;
    QTest::newRow("swatch, rectangle tool") << colour << 1 << -1 << 1 << "colour #fc7300" << true;
    QTest::newRow("swatch, no tool") << colour << 0 << -1 << 2 << "colour #ffeb2c" << false;
    QTest::newRow("swatch, pixelator") << colour << 5 << -1 << 3 << "colour #0000dc" << false;
}

void TestScreenshotsMenu::clicks()
{
    QFETCH(int, state);
    QFETCH(int, mode);
    QFETCH(int, checked);
    QFETCH(int, clicked);
    QFETCH(QString, emitted);
    QFETCH(bool, checkedAfter);
    m_drawer->changeDrawingMode(Drawer::DrawingMode(mode));
    setRow(ScreenButton::ButtonState(state), checked);
    Spies spies(m_menu);
    ScreenButton *b = m_menu->buttons().at(clicked);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QCOMPARE(spies.what(), emitted);
    // A swatch's check is the overlay's to clear: it puts the row back in tool state.
    if (state == ScreenButton::ToolState)
        QCOMPARE(b->isChecked(), checkedAfter);
    if (clicked >= 9)
        QCOMPARE(b->text().size(), 1); // Undo and Close keep their glyph

    // With the overlay hidden a tool click asks for nothing.
    if (state == ScreenButton::ToolState && emitted.startsWith("mode")) {
        setRow(ScreenButton::ToolState, -1);
        m_drawer->hide();
        Spies hidden(m_menu);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        QCOMPARE(hidden.what(), QString());
    }
}

void TestScreenshotsMenu::letters_data()
{
    QTest::addColumn<QString>("key"); // for xdotool
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("frameMode");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("emitted");
    const int tool = ScreenButton::ToolState;
    const int colour = ScreenButton::ColorState;
    QTest::newRow("w") << "w" << tool << 0 << -1 << 4 << true << "mode 1";
    QTest::newRow("z") << "z" << tool << 1 << 0 << 4 << true << "mode 6";
    QTest::newRow("letter of the active tool") << "q" << tool << 1 << 0 << 4 << true << "colours";
    QTest::newRow("letter of the active pixelator")
        << "d" << tool << 5 << 5 << 4 << true << "mode 5";
    QTest::newRow("frame mode not 4") << "w" << tool << 0 << -1 << 2 << true << "";
    QTest::newRow("overlay hidden") << "w" << tool << 0 << -1 << 4 << false << "";
    QTest::newRow("swatch letter, no tool") << "e" << colour << 0 << -1 << 4 << true << "";
    QTest::newRow("swatch letter, pixelator") << "e" << colour << 5 << -1 << 4 << true << "";
    QTest::newRow("swatch letter, arrow tool")
        << "e" << colour << 2 << -1 << 4 << true << "colour #ffeb2c";
    QTest::newRow("SPACE") << "space" << tool << 1 << 0 << 4 << true << "";
    QTest::newRow("F1") << "F1" << tool << 0 << -1 << 4 << true << "";
}

void TestScreenshotsMenu::letters()
{
    QFETCH(QString, key);
    QFETCH(int, state);
    QFETCH(int, mode);
    QFETCH(int, checked);
    QFETCH(int, frameMode);
    QFETCH(bool, visible);
    QFETCH(QString, emitted);
    m_drawer->changeDrawingMode(Drawer::DrawingMode(mode));
    m_drawer->setFrameMode(frameMode);
    setRow(ScreenButton::ButtonState(state), checked);
    m_drawer->setVisible(visible);
    Spies spies(m_menu);
    QSignalSpy released(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyReleased);
    xdotool({"key", key});
    // The toolbar reacts in the same emission as this spy.
    QTRY_COMPARE(released.count(), 1);
    QCOMPARE(spies.what(), emitted);
}

void TestScreenshotsMenu::letterOfTheTextBeingEdited()
{
    m_drawer->changeDrawingMode(Drawer::TextMode);
    m_drawer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_drawer));
    const QPoint where = m_drawer->mapToGlobal(QPoint(200, 200));
    xdotool({"mousemove", QString::number(where.x()), QString::number(where.y()), "click", "1"});
    QTRY_VERIFY(m_drawer->selectedObject());
    Spies spies(m_menu);
    QSignalSpy released(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyReleased);
    xdotool({"key", "w"});
    QTRY_COMPARE(released.count(), 1);
    QCOMPARE(spies.what(), QString());
}

void TestScreenshotsMenu::swatchIsACircle()
{
    setRow(ScreenButton::ColorState, -1);
    ScreenButton *b = m_menu->buttons().at(0);
    QCOMPARE(b->height(), 30);
    QImage image(b->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    b->render(&image);
    // Pixels that are mostly the swatch's red.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(image.pixel(x, y)) > 0xda / 2)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(qAbs(ink.width() - 15) <= 1 && qAbs(ink.height() - 15) <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
    QVERIFY(qAbs(ink.center().x() - 14) <= 1 && qAbs(ink.center().y() - 14) <= 1);
    // Round: the corners of that square are not red.
    QVERIFY(qRed(image.pixel(ink.left(), ink.top())) < 0x40);
    QVERIFY(qRed(image.pixel(ink.right(), ink.bottom())) < 0x40);
    QCOMPARE(b->text(), QString());
}

void TestScreenshotsMenu::checkedToolTakesItsColour()
{
    ScreenButton *rect = m_menu->buttons().at(0);
    Globals::instance()->settings()->setRectangleColor(QColor("#123456"));
    setRow(ScreenButton::ToolState, 0);
    QVERIFY(rect->styleSheet().contains("color: #123456"));
    Globals::instance()->settings()->setRectangleColor(QColor("#abcdef"));
    rect->setState(ScreenButton::ToolState);
    QVERIFY(rect->styleSheet().contains("color: #abcdef"));
    QVERIFY(!m_menu->buttons().at(6)->styleSheet().contains("%6"));
}

void TestScreenshotsMenu::hints()
{
    ButtonsHints label;
    QCOMPARE(label.text(), QStringLiteral("Rectangle (Q)"));
    const int narrow = label.width();
    label.setHint(QStringLiteral("Copy to clipboard (X)"));
    QVERIFY(label.width() > narrow);
    QSignalSpy shown(m_menu, &ScreenshotsButtonMenu::showHint);
    QSignalSpy hidden(m_menu, &ScreenshotsButtonMenu::hideHint);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_menu->buttons().at(7), &enter);
    QCoreApplication::sendEvent(m_menu->buttons().at(7), &leave);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).toString(), QStringLiteral("Copy to clipboard (X)"));
    QCOMPARE(hidden.count(), 1);
}

TAVO_TEST_MAIN(TestScreenshotsMenu)
#include "tst_screenshotsmenu.moc"
