#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/seeds.h"
#include "app/variantpacking.h"
#include "tracking/actionqueuestorage.h"

#include "outboxtestkit.h"
#include "testhome.h"

#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

using namespace OutboxTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");
const QString bob = QStringLiteral("bob@example.com");
} // namespace

class TestActionQueueStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    }
    void cleanup() { closeUserDatabase(); }
    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void tableShapeAndDurableWrites()
    {
        TestHome home;
        openUserDatabase(alice);
        ActionQueueStorage storage;
        QSqlQuery q(CacheStorage::instance()->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        q.finish();
        closeUserDatabase();
        QCOMPARE(sqlite(databaseFile(home, alice),
                        QStringLiteral("select group_concat(name || ':' || type || ':' || "
                                       "\"notnull\" || ':' || pk, ' ') from "
                                       "pragma_table_info('actions')")),
                 QStringLiteral("id:INTEGER:0:1 id_start_action:INTEGER:1:0 "
                                "id_timer:INTEGER:1:0 type:INTEGER:1:0 data:BLOB:0:0"));
    }

    void emptyTableLeavesOutputs()
    {
        TestHome home;
        openUserDatabase(alice);
        ActionQueueStorage storage;
        int idTimer = 77;
        qint64 idStart = 78;
        int type = 79;
        QVariant value(80);
        QCOMPARE(storage.oldestAction(idTimer, idStart, type, value), ActionQueueStorage::noRow);
        QCOMPARE(idTimer, 77);
        QCOMPARE(idStart, qint64(78));
        QCOMPARE(type, 79);
        QCOMPARE(value, QVariant(80));
    }

    void startRowHoldsItsOwnIdAndRunsFillSeparately()
    {
        TestHome home;
        openUserDatabase(alice);
        ActionQueueStorage storage;
        const qint64 s1 = storage.insertAction(-1, 999, 1, QVariantMap{{"id", -1}});
        QVERIFY(s1 > 0);
        QCOMPARE(storage.insertAction(-1, s1, 4, QVariantMap{{"keyStrokes", 1}}), s1);
        QCOMPARE(storage.insertAction(55, s1, 5, QStringLiteral("kept")), s1);
        const qint64 s2 = storage.insertAction(-1, 0, 1, QVariantMap{{"id", -1}});
        QVERIFY(s2 > s1);
        QCOMPARE(storage.insertAction(-1, s2, 2, QVariantMap{{"id", -1}}), s2);

        QVERIFY(storage.setRunTimerId(41, s1));
        closeUserDatabase();
        QCOMPARE(sqlite(databaseFile(home, alice),
                        QStringLiteral("select group_concat(id_start_action || '/' || id_timer "
                                       "|| '/' || type, ' ') from (select * from actions "
                                       "order by id)")),
                 QStringLiteral("%1/41/1 %1/41/4 %1/55/5 %2/-1/1 %2/-1/2").arg(s1).arg(s2));
    }

    void valuesRoundTripInOrder()
    {
        TestHome home;
        openUserDatabase(alice);
        const QDateTime when =
            QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
        const QList<QPair<int, QVariant>> rows{
            {1, QVariantMap{{"id", -1}, {"note", QStringLiteral("n\u00e9")}, {"dtaStart", when}}},
            {4, QVariantMap{{"dta", when}, {"keyStrokes", 12}}},
            {3, QVariantMap{{"screenshot", QByteArray(100 * 1024, '\xff')}, {"isInstant", true}}},
            {5, QStringLiteral("")},
            {6, true},
            {2, QVariantMap{{"dtaEnd", when}}},
        };
        {
            ActionQueueStorage storage;
            qint64 run = -1;
            for (const auto &row : rows) {
                const qint64 r = storage.insertAction(-1, run, row.first, row.second);
                QVERIFY(r > 0);
                run = r;
            }
        }
        // Read back after the file was closed and opened again.
        closeUserDatabase();
        openUserDatabase(alice);
        ActionQueueStorage storage;
        for (const auto &row : rows) {
            int idTimer = 0, type = 0;
            qint64 idStart = 0;
            QVariant value;
            const qint64 id = storage.oldestAction(idTimer, idStart, type, value);
            QVERIFY(id > 0);
            QCOMPARE(type, row.first);
            QCOMPARE(value, row.second);
            QCOMPARE(idTimer, -1);
            QVERIFY(storage.deleteAction(id));
        }
        QCOMPARE(storage.rowCount(), 0);

        // Bob's outbox is another file.
        QVERIFY(storage.insertAction(-1, -1, 1, QVariantMap{}) > 0);
        closeUserDatabase();
        openUserDatabase(bob);
        QCOMPARE(ActionQueueStorage().rowCount(), 0);
    }

    void removeIsOneTransaction()
    {
        TestHome home;
        openUserDatabase(alice);
        ActionQueueStorage storage;
        const qint64 s = storage.insertAction(-1, -1, 1, QVariantMap{});
        storage.insertAction(-1, s, 4, QVariantMap{});
        // A trigger that refuses the fill: the delete before it must not stay either.
        QSqlQuery q(CacheStorage::instance()->database());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER nofill BEFORE UPDATE ON actions "
                                      "BEGIN SELECT RAISE(ABORT, 'no'); END")));
        q.finish();
        {
            LogCapture log;
            QVERIFY(!storage.removeAction(s, 9, s));
            QVERIFY(log.count(QStringLiteral("rolled back")) + log.count("failed") > 0);
        }
        QCOMPARE(storage.rowCount(), 2);
        // Start rows need their own-id update: a refused one leaves no row behind.
        QVERIFY(storage.insertAction(-1, -1, 1, QVariantMap{}) == -1);
        QCOMPARE(storage.rowCount(), 2);
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER nofill")));
        q.finish();
        QVERIFY(storage.removeAction(s, 9, s));
        int idTimer = 0, type = 0;
        qint64 idStart = 0;
        QVariant value;
        QVERIFY(storage.oldestAction(idTimer, idStart, type, value) > s);
        QCOMPARE(idTimer, 9);
        QCOMPARE(type, 4);
    }

    void damagedValuesReadInvalid()
    {
        TestHome home;
        openUserDatabase(alice);
        ActionQueueStorage storage;
        QSqlQuery q(CacheStorage::instance()->database());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO actions (id_start_action, id_timer, type, "
                                      "data) VALUES (1, 5, 4, NULL), (1, 5, 4, x'00ff00ff')")));
        q.finish();
        for (int i = 0; i < 2; ++i) {
            int idTimer = 0, type = 0;
            qint64 idStart = 0;
            QVariant value(1);
            const qint64 id = storage.oldestAction(idTimer, idStart, type, value);
            QVERIFY(id > 0);
            QVERIFY(value.userType() != QMetaType::QVariantMap);
            QVERIFY(storage.deleteAction(id));
        }
    }

    void closedDatabaseAnswersFailure()
    {
        TestHome home;
        closeUserDatabase();
        LogCapture log;
        ActionQueueStorage storage;
        QCOMPARE(storage.insertAction(-1, -1, 1, QVariantMap{}), qint64(-1));
        int idTimer = 0, type = 0;
        qint64 idStart = 0;
        QVariant value;
        QCOMPARE(storage.oldestAction(idTimer, idStart, type, value),
                 ActionQueueStorage::readFailed);
        QVERIFY(!storage.removeAction(1, 2, 1));
        QVERIFY(log.count(QStringLiteral("not open")) >= 3);
    }
};

TAVO_TEST_MAIN(TestActionQueueStorage)
#include "tst_actionqueuestorage.moc"
