// The note preview of the current-task bar under the real pointer of the test run's X
// server, moved with xdotool.
#include "../support/testhome.h"
#include "api/apiconstants.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "settings/options.h"
#include "taskbar/currenttaskbar.h"
#include "taskbar/quicklineedit.h"
#include "tracking/task.h"
#include "tracking/taskmanager.h"
#include "tracking/timespent.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {
// One xdotool run: its moves reach the X server back to back, while this program
// reads none of them.
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QStringList moveTo(QPoint global)
{
    return {"mousemove", QString::number(global.x()), QString::number(global.y())};
}

QPoint centreOf(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}
} // namespace

class TestNotePreviewPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewFollowsThePointer_data();
    void previewFollowsThePointer();

private:
    template <typename T> T *child(const char *name) const
    {
        return m_bar->findChild<T *>(QString::fromLatin1(name));
    }
    // The point a row names, in global pixels.
    QPoint place(const QString &name) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TaskManager> m_keeper;
    std::unique_ptr<TimeSpent> m_spent;
    std::unique_ptr<CurrentTaskBar> m_bar;
};

void TestNotePreviewPointer::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    Q_INIT_RESOURCE(tavo_assets);
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    // Task pulls go to a closed loopback port.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    for (const char *font : {":/assets/fonts/tavo-font.ttf", ":/assets/fonts/OpenSans-Bold.ttf",
                             ":/assets/fonts/OpenSans-Regular.ttf"})
        QVERIFY(QFontDatabase::addApplicationFont(QLatin1String(font)) != -1);
    qApp->setStyleSheet(applicationStyleSheet);
    Globals *g = Globals::instance();
    g->options()->setCompanyUid(QStringLiteral("c1"));
    g->companies()->setFromJson(QJsonArray{QJsonObject{{"id", 1}, {"uid", "c1"}, {"name", "c1"}}});
    g->projects()->setFromJson(QJsonArray{QJsonObject{{"id", 1}, {"name", "Alpha"}}});
    g->tickets()->setFromJson(QJsonArray{QJsonObject{{"id", 570},
                                                     {"id_project", 1},
                                                     {"number", 57},
                                                     {"name", "Fix login"},
                                                     {"spent_time", 0},
                                                     {"spent_time_bugs", 0}}});
}

void TestNotePreviewPointer::init()
{
    QVERIFY(xdotool(QStringList{"mousemove", "--sync", "1500", "900"}));
    Globals *g = Globals::instance();
    m_keeper = std::make_unique<TaskManager>(g->companies(), g->projects(), g->tickets());
    m_spent = std::make_unique<TimeSpent>();
    m_bar = std::make_unique<CurrentTaskBar>(m_keeper.get());
    m_bar->setTimeSpent(m_spent.get());
    m_bar->setWindowFlags(Qt::FramelessWindowHint);
    m_bar->resize(1000, m_bar->sizeHint().height());
    m_bar->move(100, 100);
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    QVERIFY(QTest::qWaitFor([&] { return m_bar->pos() == QPoint(100, 100); }, 2000));
    m_bar->onCurrentProjectChanged(1);
    m_bar->setTicket(m_keeper->findTicket(570));
    m_bar->setUserNote(QStringLiteral("check the redirect"));
    QTest::qWait(50);
}

void TestNotePreviewPointer::cleanup()
{
    m_bar.reset();
    m_spent.reset();
    m_keeper.reset();
}

QPoint TestNotePreviewPointer::place(const QString &name) const
{
    if (name == QLatin1String("outside the window"))
        return QPoint(1500, 900);
    if (name == QLatin1String("the title"))
        return centreOf(child<QWidget>("taskLabel"));
    if (name == QLatin1String("the task time"))
        return centreOf(child<QWidget>("taskTimeLabel"));
    return centreOf(child<QWidget>("editNoteButton"));
}

// The pointer reaches the note button and goes on to `to`; with `fast` it is there
// before the program has seen it on the button.
void TestNotePreviewPointer::previewFollowsThePointer_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("open");
    for (const char *to : {"outside the window", "the title", "the task time"}) {
        QTest::newRow(qPrintable(QStringLiteral("fast to %1").arg(to))) << to << true << false;
        QTest::newRow(qPrintable(QStringLiteral("slowly to %1").arg(to))) << to << false << false;
    }
    QTest::newRow("stays on the button") << "the button" << false << true;
}

void TestNotePreviewPointer::previewFollowsThePointer()
{
    QFETCH(QString, to);
    QFETCH(bool, fast);
    QFETCH(bool, open);
    auto *button = child<QPushButton>("editNoteButton");
    auto *preview = child<QuickLineEdit>("taskEdit");
    QVERIFY(button->isVisible());
    QVERIFY(preview->isHidden());
    int shown = 0;
    preview->installEventFilter(new EventFilter(preview, QEvent::Show, [&shown](QEvent *) {
        ++shown;
        return false;
    }));
    const QPoint onButton = centreOf(button);
    const QPoint target = place(to);
    if (fast) {
        QVERIFY(xdotool(moveTo(onButton) + moveTo(target)));
    } else {
        QVERIFY(xdotool(moveTo(onButton)));
        QTRY_VERIFY(preview->isVisible());
        QVERIFY2(preview->text().startsWith(QStringLiteral("( check")),
                 qPrintable(preview->text()));
        QTest::qWait(300);
        QVERIFY(xdotool(moveTo(target)));
    }
    // The preview opens (or the pointer passed unseen), and closes once it is gone.
    QTest::qWait(400);
    QCOMPARE(QCursor::pos(), target);
    QCOMPARE(shown, 1);
    QCOMPARE(preview->isVisible(), open);
    QCOMPARE(button->isVisible(), !open);
    if (!open)
        QCOMPARE(button->text(), QStringLiteral("..."));
    // Back on the button, the preview opens again.
    QVERIFY(xdotool(moveTo(onButton)));
    QTRY_VERIFY(preview->isVisible());
    QVERIFY(!preview->hasFocus());
}

TAVO_TEST_MAIN(TestNotePreviewPointer)
#include "tst_notepreviewpointer.moc"
