#include "api/appinitapi.h"
#include "api/neweventapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "model/user.h"
#include "settings/options.h"
#include "testhome.h"
#include "widgets/hintwidget.h"
#include "widgets/hoveringlistview.h"

#include <QApplication>
#include <QJsonObject>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>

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

QTEST_MAIN(TestMainFormShell)
#include "tst_mainformshell.moc"
