// The rows of the recent-task list.
#include "../support/testhome.h"
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "taskbar/tasksmodel.h"
#include "tracking/task.h"
#include "tracking/taskmanager.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"

class TasksModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
        baseFontPixelSize = 15;
        initUiMetrics(100);
        Globals *g = Globals::instance();
        g->projects()->setFromJson(QJsonArray{QJsonObject{{"id", 1}, {"name", "Alpha Beta"}}});
        g->tickets()->setFromJson(QJsonArray{
            QJsonObject{{"id", 570}, {"id_project", 1}, {"number", 57}, {"name", "Fix login"}}});
    }

    void rowsAndRoles()
    {
        Globals *g = Globals::instance();
        TaskManager keeper(g->companies(), g->projects(), g->tickets());
        Task *ticketTask = keeper.taskForTicketId(570);
        Task *plain = keeper.getOrCreateTask(1, -1, TaskManager::withoutTaskText());
        Task *orphan = keeper.getOrCreateTask(9, -1, TaskManager::withoutTaskText());

        TasksModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QList<Task *> tasks{ticketTask, plain, orphan};
        model.setTasks(tasks);
        model.setTasks(tasks);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(model.rowCount(), 3);

        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("57. Fix login"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Without task"));
        QCOMPARE(model.index(0, 0).data(Qt::FontRole).value<QFont>(), QFont());
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(model.index(3, 0)).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());

        const QPixmap initials = model.index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
        const QPixmap unknown = model.index(2, 0).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(initials.size(), QSize(32, 32));
        QCOMPARE(unknown.size(), QSize(32, 32));
        QVERIFY(initials.toImage() != unknown.toImage());
        // Initials in white on the avatar colour.
        const QImage image = initials.toImage();
        QCOMPARE(QColor(image.pixel(16, 2)), QColor(0xed, 0x87, 0x4f));
    }

private:
    TestHome m_home;
};

TAVO_TEST_MAIN(TasksModelTest)
#include "tst_tasksmodel.moc"
