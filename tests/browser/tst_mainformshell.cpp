#include "api/appinitapi.h"
#include "api/neweventapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "model/user.h"
#include "settings/options.h"
#include "testhome.h"
#include "widgets/hintwidget.h"
#include "widgets/hoveringlistview.h"
#include "widgets/infodialog.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>
#include "testmain.h"

#include <memory>

// The main page's shell: the pages, what floats over the ticket list, what it
// registers and takes back.
class TestMainFormShell : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startsOnTheTicketListWithItsSizes();
    void taskBarShowsOnlyWithTheListOrTheComments();
    void destructionTakesBackTheRegistry();
    void databaseOutOfReachIsToldOnce();

private:
    std::unique_ptr<TestHome> m_home;
    AppInitAPI m_appInit;
    NewEventAPI m_newEvents;
};

void TestMainFormShell::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_home = std::make_unique<TestHome>();
    baseFontPixelSize = 15;
    initUiMetrics(100);
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", 1}, {"name", "User 1"}, {"email", "shell@example.test"}});
}

void TestMainFormShell::startsOnTheTicketListWithItsSizes()
{
    MainForm form(&m_appInit, &m_newEvents);
    MainFormUi *ui = form.form();
    QCOMPARE(ui->ticketsStackedWidget->currentWidget(), ui->ticketsListPage);
    QCOMPARE(form.minimumSize(), QSize(uiMetric(1032), uiMetric(820)));
    // The tool bar and the hint float over the list's first rows.
    QCOMPARE(ui->controlBarWidget->parentWidget(), ui->ticketsListView->viewport());
    QCOMPARE(ui->hintWidget->parentWidget(), ui->ticketsListView->viewport());
    QCOMPARE(ui->controlBarWidget->width(), contentWidth);
    QCOMPARE(ui->projectsListView->width(), roundIconSize + uiMetric(18));
    QCOMPARE(QApplication::palette().color(QPalette::Inactive, QPalette::Text), QColor(Qt::black));
    QVERIFY(form.currentTaskBar());
    QVERIFY(!form.isTimerRunning());
}

void TestMainFormShell::taskBarShowsOnlyWithTheListOrTheComments()
{
    MainForm form(&m_appInit, &m_newEvents);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    MainFormUi *ui = form.form();
    struct Step
    {
        QWidget *page;
        bool withBar;
    };
    const Step steps[] = {{ui->joinProjectNotificationPage, false},
                          {ui->ticketCommentsPage, true},
                          {ui->manageCategoriesPage, false},
                          {ui->ticketsListPage, true}};
    for (const Step &step : steps) {
        ui->ticketsStackedWidget->setCurrentWidget(step.page);
        QCOMPARE(ui->taskbarContainerWidget->isVisible(), step.withBar);
        QCOMPARE(ui->horizontalLine->isVisible(), step.withBar);
    }
}

void TestMainFormShell::destructionTakesBackTheRegistry()
{
    Globals *globals = Globals::instance();
    {
        MainForm form(&m_appInit, &m_newEvents);
        QCOMPARE(globals->controlBar(), form.form()->controlBarWidget);
        QVERIFY(globals->hintWidget());
        QCOMPARE(globals->commentsControlBar(), form.form()->commentsControlBarWidget);
    }
    QCOMPARE(globals->controlBar(), nullptr);
    QCOMPARE(globals->hintWidget(), nullptr);
    QCOMPARE(globals->commentsControlBar(), nullptr);
}

// A folder where the user's database belongs: the page opens on a database in memory
// and says once that tracked time is not saved to disk.
void TestMainFormShell::databaseOutOfReachIsToldOnce()
{
    User *user = Globals::instance()->options()->user();
    const QString email = user->email();
    user->fromJson(QJsonObject{{"id", 2}, {"name", "User 2"}, {"email", "nodisk@example.test"}});
    const QString dir = m_home->appDataDir();
    QVERIFY(QDir().mkpath(dir + "/nodisk@example.test.db/inside"));
    auto dialogs = [] {
        QList<InfoDialog *> out;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<InfoDialog *>(w))
                out << d;
        }
        return out;
    };
    {
        MainForm form(&m_appInit, &m_newEvents);
        QVERIFY(CacheStorage::instance()->isInMemory());
        QCOMPARE(dialogs().size(), 1);
        QVERIFY(dialogs().first()->isVisible());
        QVERIFY(dialogs().first()->text().contains("not being saved to disk"));
        // Another failed opening while the notice is up adds none.
        CacheStorage::instance()->init();
        QCOMPARE(dialogs().size(), 1);
    }
    qDeleteAll(dialogs());
    QVERIFY(QDir(dir + "/nodisk@example.test.db").removeRecursively());
    user->fromJson(QJsonObject{{"id", 1}, {"name", "User 1"}, {"email", email}});
    {
        MainForm form(&m_appInit, &m_newEvents);
        QVERIFY(!CacheStorage::instance()->isInMemory());
        QVERIFY(dialogs().isEmpty());
    }
}

TAVO_TEST_MAIN(TestMainFormShell)
#include "tst_mainformshell.moc"
