// The current-task bar driven the way the main page drives it, over a real task
// keeper and real spent-time totals.
#include "../support/testhome.h"
#include "api/apiconstants.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "taskbar/currenttaskbar.h"
#include "taskbar/quicklineedit.h"
#include "tracking/task.h"
#include "tracking/taskmanager.h"
#include "tracking/timespent.h"
#include "tracking/trackingclock.h"
#include "widgets/clickablelabel.h"
#include "widgets/dropdown.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include "testmain.h"

#include <memory>

namespace {

QJsonObject ticketJson(int id, int projectId, int number, const QString &name, int spent = 0)
{
    return QJsonObject{
        {"id", id},        {"id_project", projectId}, {"number", number},    {"name", name},
        {"is_bug", false}, {"spent_time", spent},     {"spent_time_bugs", 0}};
}

// How many pixels of the picture have exactly this colour.
int pixelsOf(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)).rgb() == color.rgb() ? 1 : 0;
    return n;
}

// Stands in for the main window: counts the requests to hide the floating panel.
class MainWindowProbe : public QWidget
{
    Q_OBJECT
public:
    int hideRequests = 0;
public slots:
    void hideTimerFloatingPanel() { ++hideRequests; }
};

} // namespace

class CurrentTaskBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formSizesAndAlignment_data();
    void formSizesAndAlignment();
    void idleAndTrackingLook();
    void bugTogglesWhileTrackingAreSpaced();
    void bugToggleWhileIdleIsLocal();
    void noteWhileTrackingSwapsTaskOnce();
    void noteThroughEditorTakesTheSamePath();
    void noteWhileIdleMakesTaskCurrent();
    void noteWhileTrackingOfflineCountsTheRunOnce_data();
    void noteWhileTrackingOfflineCountsTheRunOnce();
    void taskWithoutLoadedTicketShowsItsOwnText_data();
    void taskWithoutLoadedTicketShowsItsOwnText();
    void oddNotesAreHarmless();
    void projectChangeWhileTracking_data();
    void projectChangeWhileTracking();
    void recentTaskPopup();
    void chosenRowOpensTicket_data();
    void chosenRowOpensTicket();
    void ticketNumberLinkWhileTracking();
    void withoutTaskOrTotalsNothingHappens();
    void hiddenTrackingElements();
    void languageChangeKeepsTexts();

private:
    template <typename T> T *child(const char *name) const
    {
        T *w = m_bar->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void startTracking();
    void stopTracking();

    std::unique_ptr<TestHome> m_home;
    TaskManager *m_keeper = nullptr;
    TimeSpent *m_spent = nullptr;
    CurrentTaskBar *m_bar = nullptr;
    qint64 m_now = 0;
    // The wall clock in UTC: init() sets it and a test moves it, so no result depends
    // on the real time of day.
    QDateTime m_utcNow;
};

void CurrentTaskBarTest::initTestCase()
{
    Q_INIT_RESOURCE(tavo_assets);
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    // Nothing here may reach a real host: task pulls go to a closed loopback port.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    qApp->installEventFilter(Globals::instance()->appEventFilter());
    // The program's fonts and style sheet, as the start-up installs them.
    for (const char *font : {":/assets/fonts/tavo-font.ttf", ":/assets/fonts/OpenSans-Bold.ttf",
                             ":/assets/fonts/OpenSans-Regular.ttf"})
        QVERIFY(QFontDatabase::addApplicationFont(QLatin1String(font)) != -1);
    qApp->setStyleSheet(applicationStyleSheet);
    TrackingClock::setBootSource([this] { return m_now; });
    TrackingClock::setUtcSource([this] { return m_utcNow; });
    Globals::instance()->options()->setCompanyUid(QStringLiteral("c1"));
}

void CurrentTaskBarTest::init()
{
    Globals *g = Globals::instance();
    g->companies()->setFromJson(QJsonArray{QJsonObject{{"id", 1}, {"uid", "c1"}, {"name", "c1"}}});
    g->projects()->setFromJson(QJsonArray{QJsonObject{{"id", 1}, {"name", "Alpha Beta"}},
                                          QJsonObject{{"id", 2}, {"name", "Gamma"}},
                                          QJsonObject{{"id", 3}, {"name", "Delta"}}});
    g->tickets()->setFromJson(QJsonArray{ticketJson(570, 1, 57, "Fix login", 100),
                                         ticketJson(580, 1, 58, "Write docs"),
                                         ticketJson(610, 2, 61, "Other project")});
    m_keeper = new TaskManager(g->companies(), g->projects(), g->tickets());
    m_now = 0;
    m_utcNow = QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC);
    m_spent = new TimeSpent;
    m_bar = new CurrentTaskBar(m_keeper);
    m_bar->setTimeSpent(m_spent);
    m_bar->resize(1000, m_bar->height());
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar));
    m_bar->onCurrentProjectChanged(1);
}

void CurrentTaskBarTest::cleanup()
{
    delete m_bar;
    delete m_spent;
    delete m_keeper;
    Globals::instance()->setTimerActive(false);
    Globals::instance()->setMainWindow(nullptr);
}

void CurrentTaskBarTest::startTracking()
{
    Globals::instance()->setTimerActive(true);
    m_spent->onTimerStarted(TrackingClock::nowUtc());
    m_bar->onTimerStarted();
}

void CurrentTaskBarTest::stopTracking()
{
    Globals::instance()->setTimerActive(false);
    m_bar->onTimerStopped();
}

void CurrentTaskBarTest::formSizesAndAlignment_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rightMargin");
    // An odd task area leaves the bar's width minus the list's; an even one one less.
    QTest::newRow("F 15") << 15 << 879 << 21;
    QTest::newRow("F 14") << 14 << 822 << 20;
}

void CurrentTaskBarTest::formSizesAndAlignment()
{
    QFETCH(int, base);
    QFETCH(int, width);
    QFETCH(int, rightMargin);
    baseFontPixelSize = base;
    initUiMetrics(100);
    CurrentTaskBar bar(m_keeper);
    baseFontPixelSize = 15;
    initUiMetrics(100);

    auto *stack = bar.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QCOMPARE(stack->width(), width);
    if (base == 15) {
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("projectLogoLabel"))->size(),
                 QSize(32, 32));
        QCOMPARE(bar.findChild<QPushButton *>(QStringLiteral("editNoteButton"))->width(), 40);
    }
    bar.resize(900, bar.height());
    bar.alignToTicketList(QRect(10, 0, 879, 300));
    QCOMPARE(bar.contentsMargins(), QMargins(0, 0, rightMargin, 0));
    QCOMPARE(stack->x(), (10 + 888) / 2 - (width - 1) / 2);
    // A list wider than the bar gives no negative margin.
    bar.alignToTicketList(QRect(0, 0, 950, 300));
    QCOMPARE(bar.contentsMargins().right(), 0);
}

void CurrentTaskBarTest::idleAndTrackingLook()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    QTest::qWait(0);
    auto *title = child<ClickableLabel>("taskLabel");
    QPushButton *start = nullptr;
    for (QPushButton *b : m_bar->findChildren<QPushButton *>())
        if (b->objectName().isEmpty())
            start = b;
    QVERIFY(start);
    QCOMPARE(start->text(), QStringLiteral("Start working"));
    QVERIFY(start->isEnabled());
    const QPoint behindTitle = title->mapTo(m_bar, QPoint(1, 1));
    QCOMPARE(QColor(m_bar->grab().toImage().pixel(behindTitle)), QColor(Qt::white));

    startTracking();
    QCOMPARE(start->text(), QStringLiteral("Stop working"));
    const QImage tracking = m_bar->grab().toImage();
    QCOMPARE(QColor(tracking.pixel(behindTitle)), QColor(0x16, 0x60, 0xa1));
    const QImage button = start->grab().toImage();
    QVERIFY2(pixelsOf(button, QColor(0xda, 0x00, 0x00)) > button.width() * button.height() / 3,
             "the stop button is red");
    QCOMPARE(title->text(), QStringLiteral("Fix login"));

    stopTracking();
    QCOMPARE(start->text(), QStringLiteral("Start working"));
    QCOMPARE(QColor(m_bar->grab().toImage().pixel(behindTitle)), QColor(Qt::white));
}

void CurrentTaskBarTest::bugTogglesWhileTrackingAreSpaced()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    startTracking();
    QSignalSpy bug(m_bar, &CurrentTaskBar::bugChanged);
    auto *bugLabel = child<ClickableLabel>("bugLabel");
    for (qint64 at : {3000, 4500, 5500}) {
        m_now = at;
        QTest::mouseClick(bugLabel, Qt::LeftButton);
    }
    QCOMPARE(bug.count(), 2);
    // The engine toggles the mark; the bar leaves the task alone.
    QVERIFY(!m_bar->currentTask()->isBug());
}

void CurrentTaskBarTest::bugToggleWhileIdleIsLocal()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    QSignalSpy bug(m_bar, &CurrentTaskBar::bugChanged);
    auto *bugLabel = child<ClickableLabel>("bugLabel");
    const QColor marked(0xc4, 0x45, 0x12);
    QCOMPARE(pixelsOf(bugLabel->grab().toImage(), marked), 0);
    QTest::mouseClick(bugLabel, Qt::LeftButton);
    QVERIFY(m_bar->currentTask()->isBug());
    QVERIFY(pixelsOf(bugLabel->grab().toImage(), marked) > 0);
    QTest::mouseClick(bugLabel, Qt::LeftButton);
    QVERIFY(!m_bar->currentTask()->isBug());
    QCOMPARE(pixelsOf(bugLabel->grab().toImage(), marked), 0);
    QCOMPARE(bug.count(), 0);
    // The ticket page's bug mark reaches the task the same way.
    m_bar->setBug(true);
    QVERIFY(m_bar->currentTask()->isBug());
    m_bar->setBug(true);
    QVERIFY(m_bar->currentTask()->isBug());
}

void CurrentTaskBarTest::noteWhileTrackingSwapsTaskOnce()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    Task *plain = m_bar->currentTask();
    plain->setBug(true);
    startTracking();
    Ticket *ticket = m_keeper->findTicket(570);
    m_spent->updateElapsedTime(10);
    QCOMPARE(ticket->spentTime(), 110);

    QStringList order;
    Task *announced = nullptr;
    connect(m_bar, &CurrentTaskBar::currentTaskChanged, this, [&](Task *t) {
        order << "task";
        announced = t;
    });
    connect(m_bar, &CurrentTaskBar::noteChanged, this, [&] { order << "note"; });
    m_bar->setUserNote(QStringLiteral("review"));

    QCOMPARE(order, (QStringList{"task", "note"}));
    Task *noted = m_bar->currentTask();
    QCOMPARE(announced, noted);
    QVERIFY(noted != plain);
    QCOMPARE(noted->label(), QStringLiteral("57. Fix login (review)"));
    QVERIFY(noted->isBug());
    bool created = true;
    QCOMPARE(m_keeper->getTask(&created, 1, 570, plain->note()), plain);
    QVERIFY(!created);
    QCOMPARE(plain->userNote(), QString());
    // The running timer's ticket time goes on from the base taken at the start.
    m_spent->updateElapsedTime(20);
    QCOMPARE(ticket->spentTime(), 120);
    QCOMPARE(child<ClickableLabel>("taskLabel")->text(), QStringLiteral("Fix login (review)"));

    order.clear();
    m_bar->setUserNote(QStringLiteral("review"));
    QCOMPARE(order, QStringList());
}

void CurrentTaskBarTest::noteThroughEditorTakesTheSamePath()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    startTracking();
    QStringList order;
    connect(m_bar, &CurrentTaskBar::currentTaskChanged, this, [&] { order << "task"; });
    connect(m_bar, &CurrentTaskBar::noteChanged, this, [&] { order << "note"; });
    auto *edit = child<QuickLineEdit>("taskEdit");

    // While tracking the note button is hidden; a press on the editor opens it.
    QVERIFY(child<QPushButton>("editNoteButton")->isHidden());
    edit->show();
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->isVisible());
    QTest::keyClicks(edit, QStringLiteral("  second   look "));
    QTest::keyClick(edit, Qt::Key_Return);

    QCOMPARE(order, (QStringList{"task", "note"}));
    QCOMPARE(m_bar->currentTask()->userNote(), QStringLiteral("second look"));
    QVERIFY(edit->isHidden());
}

void CurrentTaskBarTest::noteWhileIdleMakesTaskCurrent()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    Task *plain = m_bar->currentTask();
    QSignalSpy changed(m_bar, &CurrentTaskBar::currentTaskChanged);
    QSignalSpy note(m_bar, &CurrentTaskBar::noteChanged);
    auto *button = child<QPushButton>("editNoteButton");
    QTest::mouseClick(button, Qt::LeftButton);
    auto *edit = child<QuickLineEdit>("taskEdit");
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("idle note"));
    QTest::mouseClick(edit->icon(), Qt::LeftButton);

    QCOMPARE(note.count(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_bar->currentTask() != plain);
    QCOMPARE(m_bar->currentTask()->userNote(), QStringLiteral("idle note"));
    QCOMPARE(child<ClickableLabel>("taskLabel")->text(), QStringLiteral("Fix login"));

    // Escape abandons: the typed text changes nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("idle note"));
    QTest::keyClicks(edit, QStringLiteral("dropped"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(m_bar->currentTask()->userNote(), QStringLiteral("idle note"));
    QVERIFY(edit->isHidden());
    QCOMPARE(button->text(), QStringLiteral("..."));
}

// A note given 50 s into a run of 151 s while the service cannot be reached: the task
// time shows the run once, and the task keeps it once after the stop, also when the run
// started on a fraction of a second and passes the company's midnight.
void CurrentTaskBarTest::noteWhileTrackingOfflineCountsTheRunOnce_data()
{
    QTest::addColumn<bool>("inlineEditor");
    QTest::addColumn<QDateTime>("start");
    const QDateTime midday(QDate(2024, 3, 12), QTime(12, 0), Qt::UTC);
    const QDateTime beforeMidnight(QDate(2024, 3, 12), QTime(23, 58, 30, 700), Qt::UTC);
    QTest::newRow("from the mini bar") << false << midday;
    QTest::newRow("in the inline editor") << true << midday;
    QTest::newRow("from the mini bar, over midnight") << false << beforeMidnight;
    QTest::newRow("in the inline editor, over midnight") << true << beforeMidnight;
}

void CurrentTaskBarTest::noteWhileTrackingOfflineCountsTheRunOnce()
{
    QFETCH(bool, inlineEditor);
    QFETCH(QDateTime, start);
    m_bar->setTicket(m_keeper->findTicket(580));
    m_utcNow = start;
    startTracking();
    QCOMPARE(m_spent->runStart(), start);
    // The time manager's tick: whole seconds after the start, the clock following.
    const auto tick = [&](int seconds) {
        m_utcNow = start.addSecs(seconds);
        m_spent->updateElapsedTime(seconds);
    };
    tick(50);
    auto *taskTime = child<QLabel>("taskTimeLabel");
    QCOMPARE(taskTime->text(), QStringLiteral("00:00:50"));
    if (inlineEditor) {
        auto *edit = child<QuickLineEdit>("taskEdit");
        edit->show();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("review"));
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        m_bar->setUserNote(QStringLiteral("review"));
    }
    Task *noted = m_bar->currentTask();
    QCOMPARE(noted->userNote(), QStringLiteral("review"));
    // The statistics requests of the new task fail: nothing answers on that port.
    QTRY_COMPARE(m_keeper->requestObjectsAlive(), 0);
    tick(51);
    QCOMPARE(taskTime->text(), QStringLiteral("00:00:51"));
    tick(151);
    QCOMPARE(taskTime->text(), QStringLiteral("00:02:31"));

    Globals::instance()->setTimerActive(false);
    m_spent->onTimerStopped(start.addSecs(151));
    m_bar->onTimerStopped();
    QCOMPARE(noted->spentTime(), 151);
    QCOMPARE(m_keeper->findTicket(580)->spentTime(), 151);
    QCOMPARE(m_bar->currentTask(), noted);
    QCOMPARE(taskTime->text(), QStringLiteral("00:02:31"));
}

// A task chosen from the recent list whose ticket is no longer loaded: "Start working"
// is offered, so the title shows that task's own text, never the form's placeholder or
// the task shown before.
void CurrentTaskBarTest::taskWithoutLoadedTicketShowsItsOwnText_data()
{
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("first task shown") << false;
    QTest::newRow("after another ticket's task") << true;
}

void CurrentTaskBarTest::taskWithoutLoadedTicketShowsItsOwnText()
{
    QFETCH(bool, shownBefore);
    Task *docs = m_keeper->taskForTicketId(580);
    docs->addTrackedSeconds(60);
    Globals::instance()->tickets()->setFromJson(
        QJsonArray{ticketJson(570, 1, 57, "Fix login", 100)});
    auto *title = child<ClickableLabel>("taskLabel");
    if (shownBefore) {
        m_bar->setTicket(m_keeper->findTicket(570));
        QCOMPARE(title->text(), QStringLiteral("Fix login"));
    }
    QMetaObject::invokeMethod(m_bar, "onTaskClicked");
    auto *drop = m_bar->findChild<DropDown *>();
    QTRY_VERIFY(drop->isVisible());
    drop->hide();
    emit drop->currentIndexChanged(0);
    QCOMPARE(m_bar->currentTask(), docs);
    QPushButton *start = nullptr;
    for (QPushButton *b : m_bar->findChildren<QPushButton *>())
        if (b->objectName().isEmpty())
            start = b;
    QVERIFY(start && start->isEnabled());
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(),
             QStringLiteral("pageTasks"));
    QCOMPARE(child<ClickableLabel>("taskNumLabel")->text(), QStringLiteral("58"));
    QCOMPARE(title->text(), QStringLiteral("Write docs"));

    startTracking();
    QCOMPARE(title->text(), QStringLiteral("Write docs"));
    m_bar->setUserNote(QStringLiteral("review"));
    QCOMPARE(title->text(), QStringLiteral("Write docs (review)"));
    stopTracking();
    QCOMPARE(title->text(), QStringLiteral("Write docs"));
}

void CurrentTaskBarTest::oddNotesAreHarmless()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    Task *plain = m_bar->currentTask();
    QSignalSpy changed(m_bar, &CurrentTaskBar::currentTaskChanged);
    auto *button = child<QPushButton>("editNoteButton");
    auto *edit = child<QuickLineEdit>("taskEdit");

    // Blanks only simplify to no note: the plain task stays.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral(" \t  "));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_bar->currentTask(), plain);
    QCOMPARE(changed.count(), 0);

    // An empty note previews as "( )" on the button and returns to "..." on leaving.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &enter);
    QCOMPARE(button->text(), QStringLiteral("( )"));
    QApplication::sendEvent(button, &leave);
    QCOMPARE(button->text(), QStringLiteral("..."));

    // A very long note becomes its own task and previews elided between the brackets.
    const QString longNote(10000, QLatin1Char('n'));
    m_bar->setUserNote(longNote);
    QCOMPARE(m_bar->currentTask()->userNote(), longNote);
    QApplication::sendEvent(button, &enter);
    QVERIFY(edit->isVisible());
    QVERIFY(edit->text().startsWith(QStringLiteral("( ")));
    QVERIFY(edit->text().endsWith(QStringLiteral(" )")));
    QVERIFY(edit->text().size() < 1000);
    QVERIFY(!edit->hasFocus());
    QApplication::sendEvent(edit, &leave);
    QVERIFY(edit->isHidden());
    QVERIFY(button->isVisible());
}

void CurrentTaskBarTest::projectChangeWhileTracking_data()
{
    QTest::addColumn<bool>("openTicket");
    QTest::newRow("nothing opened") << false;
    QTest::newRow("ticket opened meanwhile") << true;
}

void CurrentTaskBarTest::projectChangeWhileTracking()
{
    QFETCH(bool, openTicket);
    auto probe = new MainWindowProbe;
    Globals::instance()->setMainWindow(probe);
    m_bar->setTicket(m_keeper->findTicket(570));
    Task *tracked = m_bar->currentTask();
    auto *stack = child<QStackedWidget>("stackedWidget");
    startTracking();

    m_bar->onCurrentProjectChanged(2);
    if (openTicket)
        m_bar->setSelectedTicketId(610);
    m_bar->setTicket(m_keeper->findTicket(580));
    QCOMPARE(m_bar->currentTask(), tracked);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pageTasks"));

    stopTracking();
    if (openTicket) {
        QCOMPARE(m_bar->currentTask()->ticketId(), 610);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pageTasks"));
        QCOMPARE(probe->hideRequests, 0);
    } else {
        QCOMPARE(m_bar->currentTask(), tracked);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pageNoTasks"));
        QCOMPARE(probe->hideRequests, 1);
    }
    Globals::instance()->setMainWindow(nullptr);
    delete probe;
}

void CurrentTaskBarTest::recentTaskPopup()
{
    QList<Task *> newestFirst;
    for (int i = 0; i < 12; ++i) {
        Task *t = m_keeper->getOrCreateTask(1, 700 + i, QStringLiteral("t%1").arg(i));
        t->addTrackedSeconds(60);
        newestFirst.prepend(t);
    }
    auto *drop = m_bar->findChild<DropDown *>();
    auto *title = child<ClickableLabel>("taskLabel");
    m_bar->setTicket(m_keeper->findTicket(570));
    QTest::mouseClick(title, Qt::LeftButton);
    QTRY_VERIFY(drop->isVisible());
    QAbstractItemModel *model = drop->listView()->model();
    QCOMPARE(model->rowCount(), 10);
    for (int row = 0; row < 10; ++row)
        QCOMPARE(model->index(row, 0).data().toString(), newestFirst.at(row)->label());
    drop->hide();

    // A project whose only recent task is its plain one: nothing to choose.
    m_keeper->getOrCreateTask(3, -1, TaskManager::withoutTaskText())->addTrackedSeconds(5);
    m_bar->onCurrentProjectChanged(3);
    QMetaObject::invokeMethod(m_bar, "onTaskClicked");
    QVERIFY(!drop->isVisible());

    // While tracking the list never opens.
    m_bar->onCurrentProjectChanged(1);
    startTracking();
    QMetaObject::invokeMethod(m_bar, "onTaskClicked");
    QTest::mouseClick(title, Qt::LeftButton);
    QVERIFY(!drop->isVisible());
}

void CurrentTaskBarTest::chosenRowOpensTicket_data()
{
    QTest::addColumn<int>("ticketId");
    QTest::addColumn<int>("entered");
    QTest::addColumn<int>("searched");
    QTest::newRow("loaded ticket") << 570 << 1 << -1;
    QTest::newRow("ticket not loaded") << 580 << 0 << 58;
    QTest::newRow("project task") << -1 << 0 << -1;
}

void CurrentTaskBarTest::chosenRowOpensTicket()
{
    QFETCH(int, ticketId);
    QFETCH(int, entered);
    QFETCH(int, searched);
    Task *task = ticketId >= 0 ? m_keeper->taskForTicketId(ticketId)
                               : m_keeper->getOrCreateTask(1, -1, TaskManager::withoutTaskText());
    task->addTrackedSeconds(60);
    if (ticketId == 580) // the number is known, the ticket no longer loaded
        Globals::instance()->tickets()->setFromJson(
            QJsonArray{ticketJson(570, 1, 57, "Fix login", 100)});
    m_bar->onCurrentProjectChanged(-1);
    QMetaObject::invokeMethod(m_bar, "onTaskClicked");
    auto *drop = m_bar->findChild<DropDown *>();
    QTRY_VERIFY(drop->isVisible());
    QSignalSpy enter(m_bar, &CurrentTaskBar::enterTicket);
    QSignalSpy search(m_bar, &CurrentTaskBar::searchTicket);
    drop->hide();
    emit drop->currentIndexChanged(0);
    QCOMPARE(m_bar->currentTask(), task);
    QCOMPARE(enter.count(), entered);
    QCOMPARE(search.count(), searched >= 0 ? 1 : 0);
    if (searched >= 0)
        QCOMPARE(search.at(0).at(0).toInt(), searched);
    // Rows outside the list are ignored, and so is a choice once a timer runs.
    emit drop->currentIndexChanged(5);
    emit drop->currentIndexChanged(-1);
    QCOMPARE(m_bar->currentTask(), task);
    m_bar->setTicket(m_keeper->findTicket(570));
    Task *shown = m_bar->currentTask();
    QMetaObject::invokeMethod(m_bar, "onTaskClicked");
    startTracking();
    emit drop->currentIndexChanged(0);
    emit drop->currentIndexChanged(1);
    QCOMPARE(m_bar->currentTask(), shown);
    QCOMPARE(enter.count(), entered);
}

void CurrentTaskBarTest::ticketNumberLinkWhileTracking()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    auto *number = child<ClickableLabel>("taskNumLabel");
    QCOMPARE(number->text(), QStringLiteral("57"));
    QVERIFY(!number->isEnabled());
    startTracking();
    QVERIFY(!number->isEnabled());
    m_bar->setSelectedTicketId(580);
    QVERIFY(number->isEnabled());
    QVERIFY(number->font().underline());
    m_bar->setSelectedTicketId(570);
    QVERIFY(!number->isEnabled());

    QSignalSpy enter(m_bar, &CurrentTaskBar::enterTicket);
    QSignalSpy search(m_bar, &CurrentTaskBar::searchTicket);
    QMetaObject::invokeMethod(m_bar, "onTicketNumberClicked");
    QCOMPARE(enter.count(), 1);
    QCOMPARE(search.count(), 0);
    // Without the loaded ticket the number is looked up; a label that is no number gives 0.
    Globals::instance()->tickets()->setFromJson(QJsonArray{});
    QMetaObject::invokeMethod(m_bar, "onTicketNumberClicked");
    number->setText(QStringLiteral("5x"));
    QMetaObject::invokeMethod(m_bar, "onTicketNumberClicked");
    QCOMPARE(search.count(), 2);
    QCOMPARE(search.at(0).at(0).toInt(), 57);
    QCOMPARE(search.at(1).at(0).toInt(), 0);
}

void CurrentTaskBarTest::withoutTaskOrTotalsNothingHappens()
{
    CurrentTaskBar bar(nullptr);
    QSignalSpy any(&bar, &CurrentTaskBar::noteChanged);
    QSignalSpy bug(&bar, &CurrentTaskBar::bugChanged);
    QSignalSpy search(&bar, &CurrentTaskBar::searchTicket);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.updateSpentTimes();
    bar.updateTotals();
    bar.setUserNote(QStringLiteral("x"));
    bar.setBug(true);
    bar.onCurrentProjectChanged(4);
    bar.setTicket(nullptr);
    bar.onTimerStarted();
    m_now = 10000;
    QTest::mouseClick(bar.findChild<ClickableLabel *>(QStringLiteral("bugLabel")), Qt::LeftButton);
    QMetaObject::invokeMethod(&bar, "onTicketNumberClicked");
    bar.onTimerStopped();
    QCOMPARE(bar.currentTask(), nullptr);
    QCOMPARE(any.count() + bug.count(), 0);
    QCOMPARE(bar.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))
                 ->currentWidget()
                 ->objectName(),
             QStringLiteral("pageNoTasks"));
    // With totals and no task, today's time shows on the totals page.
    bar.setTimeSpent(m_spent);
    bar.updateSpentTimes();
    QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("noPageTimeToday"))->text(),
             QStringLiteral("%1").arg(QTime(0, 0)
                                          .addSecs(m_spent->todaySpentSeconds())
                                          .toString(QStringLiteral("hh:mm:ss"))));
}

void CurrentTaskBarTest::hiddenTrackingElements()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    Settings *settings = Globals::instance()->settings();
    settings->setShowTimeTrackingElements(false);
    emit Globals::instance()->updateTrackingElementsUI();
    for (const char *name : {"editNoteButton", "taskTimeNameLabel", "taskTimeLabel", "bugLabel"})
        QVERIFY2(child<QWidget>(name)->isHidden(), name);
    for (QPushButton *b : m_bar->findChildren<QPushButton *>())
        if (b->objectName().isEmpty())
            QVERIFY(b->isHidden());
    QVERIFY(child<QWidget>("taskLabel")->isVisible());
    QVERIFY(child<QWidget>("taskNumLabel")->isVisible());

    settings->setShowTimeTrackingElements(true);
    emit Globals::instance()->updateTrackingElementsUI();
    QVERIFY(child<QWidget>("bugLabel")->isVisible());
    QVERIFY(child<QWidget>("editNoteButton")->isVisible());
}

void CurrentTaskBarTest::languageChangeKeepsTexts()
{
    m_bar->setTicket(m_keeper->findTicket(570));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(m_bar, &change);
    QCOMPARE(child<ClickableLabel>("taskNumLabel")->text(), QStringLiteral("57"));
    QCOMPARE(child<ClickableLabel>("taskLabel")->text(), QStringLiteral("Fix login"));
    QCOMPARE(child<QLabel>("taskTimeNameLabel")->text(), QStringLiteral("Task time:"));
    QCOMPARE(child<QPushButton>("editNoteButton")->text(), QStringLiteral("..."));
    QVERIFY(!child<QLabel>("projectLogoLabel")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(m_bar->windowTitle(), QStringLiteral("Form"));
}

TAVO_TEST_MAIN(CurrentTaskBarTest)
#include "tst_currenttaskbar.moc"
