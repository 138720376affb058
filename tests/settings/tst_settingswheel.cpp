// The mouse wheel over the settings page, turned through the X server with xdotool on the
// test's own X server; the settings pushes land at the stand-in service on loopback.
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "processrunner.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "settingshome.h"
#include "standinservice.h"
#include "widgets/wheelfocusguard.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>
#include "testmain.h"

#include <functional>
#include <memory>

namespace {

const QStringList selectorNames = {"autoselectToolCombobox", "controlsPositionComboBox",
                                   "effectOnVideoComboBox", "screenCaptureMethodComboBox",
                                   "videorecordFPSComboBox"};

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess("xdotool", args, QProcessEnvironment::systemEnvironment(), 10000);
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

// Counts the wheel notches the X server delivered to widgets of this process.
class WheelCounter : public QObject
{
public:
    WheelCounter() { qApp->installEventFilter(this); }
    ~WheelCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window gets each notch first, then the widget under the pointer; a notch
        // passed on to a parent is no longer spontaneous.
        if (event->type() == QEvent::Wheel && event->spontaneous() && watched->isWidgetType())
            ++count;
        return false;
    }
};

// Rests the pointer at the point and turns the wheel `notches` times (button 5: down,
// 4: up); answers once the program has seen every notch.
void turnWheelAt(const QPoint &at, int notches, int button = 5)
{
    // From elsewhere first: a move to where the pointer already is never ends with --sync.
    xdotool({"mousemove", "--sync", "1279", "1023"});
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    WheelCounter counter;
    xdotool({"click", "--repeat", QString::number(notches), "--delay", "30",
             QString::number(button)});
    QTRY_COMPARE(counter.count, notches);
}

// The same over the widget's centre, which is checked to be what the pointer meets there.
void turnWheelOver(QWidget *w, int notches, int button = 5)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    QCOMPARE(QApplication::widgetAt(at), w);
    turnWheelAt(at, notches, button);
}

} // namespace

class TestSettingsWheel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void scrollingThePageChangesNoSelector();
    void focusedSelectorTakesTheWheel();
    void boxWithoutFocusPassesTheWheel_data();
    void boxWithoutFocusPassesTheWheel();

private:
    QList<StandInService::Received> pushes()
    {
        return m_service.received("PUT", "/settings-global/update");
    }
    QComboBox *selector(const QString &name) const
    {
        return m_form->findChild<QComboBox *>(name);
    }
    // The value of `key` in the pushed settings list.
    static QJsonValue pushed(const StandInService::Received &put, const QString &key);

    StandInService m_service;
    std::unique_ptr<SettingsHome> m_home;
    std::unique_ptr<SettingsForm> m_form;
};

void TestSettingsWheel::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestSettingsWheel::cleanupTestCase()
{
    Globals::instance()->shutdown();
}

void TestSettingsWheel::init()
{
    QVERIFY(m_service.reset());
    m_home = std::make_unique<SettingsHome>();
    Globals::instance()->settings()->load();
    m_form = std::make_unique<SettingsForm>();
    // Shorter than the page, so it scrolls; showing it turns the pushes on.
    m_form->resize(900, 600);
    m_form->move(0, 0);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QVERIFY(Globals::instance()->settings()->isServerSyncEnabled());
    auto *area = m_form->findChild<QScrollArea *>("scrollArea");
    QVERIFY(area);
    area->ensureWidgetVisible(selector("autoselectToolCombobox"), 0, 50);
    QTRY_VERIFY(!selector("autoselectToolCombobox")->visibleRegion().isEmpty());
    // Nothing holds the keyboard focus that the wheel could act on.
    area->setFocus(Qt::OtherFocusReason);
}

void TestSettingsWheel::cleanup()
{
    m_form.reset();
    Globals::instance()->settings()->setServerSyncEnabled(false);
    m_home.reset();
}

QJsonValue TestSettingsWheel::pushed(const StandInService::Received &put, const QString &key)
{
    for (const QJsonValue &item : put.json().value("client_settings").toArray())
        if (item.toObject().contains(key))
            return item.toObject().value(key);
    return QJsonValue(QJsonValue::Undefined);
}

void TestSettingsWheel::scrollingThePageChangesNoSelector()
{
    auto *bar = m_form->findChild<QScrollArea *>("scrollArea")->verticalScrollBar();
    QMap<QString, int> before;
    for (const QString &name : selectorNames)
        before[name] = selector(name)->currentIndex();
    const int startValue = bar->value();

    // The pointer rests on the first selector; the page scrolls the others past it.
    QWidget *first = selector("autoselectToolCombobox");
    const QPoint at = first->mapToGlobal(first->rect().center());
    turnWheelOver(first, 12);
    const int scrolled = bar->value();
    QVERIFY(scrolled > startValue);
    for (const QString &name : selectorNames)
        QCOMPARE(selector(name)->currentIndex(), before[name]);
    QVERIFY(!qobject_cast<QComboBox *>(QApplication::focusWidget()));

    // Back up over them again.
    turnWheelAt(at, 12, 4);
    QVERIFY(bar->value() < scrolled);
    for (const QString &name : selectorNames)
        QCOMPARE(selector(name)->currentIndex(), before[name]);

    // One change of our own: its push is the first and only one, with the old tool.
    Globals::instance()->settings()->setArrowColor(QColor(1, 2, 3));
    QTRY_COMPARE(pushes().size(), 1);
    QCOMPARE(pushed(pushes().first(), "arrowColor").toInt(), 0x010203);
    QCOMPARE(pushed(pushes().first(), "autoselectPainterTool").toInt(),
             before["autoselectToolCombobox"]);
}

void TestSettingsWheel::focusedSelectorTakesTheWheel()
{
    QComboBox *tool = selector("autoselectToolCombobox");
    const int before = tool->currentIndex();
    QVERIFY(before < tool->count() - 1);
    tool->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tool->hasFocus());
    const int barValue =
        m_form->findChild<QScrollArea *>("scrollArea")->verticalScrollBar()->value();

    turnWheelOver(tool, 1);
    QCOMPARE(tool->currentIndex(), before + 1);
    QCOMPARE(m_form->findChild<QScrollArea *>("scrollArea")->verticalScrollBar()->value(),
             barValue);
    QTRY_COMPARE(pushes().size(), 1);
    QCOMPARE(pushed(pushes().first(), "autoselectPainterTool").toInt(), before + 1);
}

void TestSettingsWheel::boxWithoutFocusPassesTheWheel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("focused");
    QTest::newRow("spin box") << "spin" << false;
    QTest::newRow("spin box with focus") << "spin" << true;
    QTest::newRow("editable combo box") << "combo" << false;
    QTest::newRow("editable combo box with focus") << "combo" << true;
}

// Any page guarded the same way: its spin boxes and editable combo boxes as well.
void TestSettingsWheel::boxWithoutFocusPassesTheWheel()
{
    QFETCH(QString, kind);
    QFETCH(bool, focused);
    m_form->hide();

    QScrollArea area;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addSpacing(100);
    QWidget *box = nullptr;
    std::function<int()> value;
    if (kind == "spin") {
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        box = spin;
        value = [spin] { return spin->value(); };
    } else {
        auto *combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({"a", "b", "c", "d", "e"});
        combo->setCurrentIndex(2);
        box = combo;
        value = [combo] { return combo->currentIndex(); };
    }
    layout->addWidget(box);
    layout->addSpacing(2000);
    area.setWidget(page);
    WheelFocusGuard::guardChildren(page);
    area.resize(300, 400);
    area.move(0, 0);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    if (focused) {
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
    } else {
        area.setFocus(Qt::OtherFocusReason);
    }
    const int before = value();

    // Over the box's text field, where the pointer meets it.
    QWidget *under = box->findChild<QLineEdit *>();
    QVERIFY(under);
    turnWheelOver(under, 1);
    if (focused) {
        // Down: the spin box steps down, the combo box on to its next item.
        QCOMPARE(value(), kind == "spin" ? before - 1 : before + 1);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
    } else {
        QCOMPARE(value(), before);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        QVERIFY(!box->hasFocus());
    }
}

TAVO_TEST_MAIN(TestSettingsWheel)
#include "tst_settingswheel.moc"
