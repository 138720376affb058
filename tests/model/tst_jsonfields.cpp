#include "model/jsonfields.h"

#include <QJsonDocument>
#include <QtTest>
#include "testmain.h"

// Reading a fixed set of keys from an object in one walk.
class TestJsonFields : public QObject
{
    Q_OBJECT
private slots:
    void visitsKnownKeys_data();
    void visitsKnownKeys();
    void numbersFollowTheGivenOrder();
};

using Visits = QList<QPair<int, QJsonValue>>;

// Keys given out of sorted order, with prefixes of each other and a capital.
static const JsonFields &fields()
{
    static const JsonFields f{QLatin1String("name"),       QLatin1String("id"),
                              QLatin1String("id_user"),    QLatin1String("watchersExclude"),
                              QLatin1String("id_company"), QLatin1String("a")};
    return f;
}

void TestJsonFields::visitsKnownKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Visits>("expected");
    QTest::newRow("empty") << QByteArray("{}") << Visits();
    QTest::newRow("all") << QByteArray(R"({"name": "n", "id": 1, "id_user": 2,
                                           "watchersExclude": [], "id_company": 3, "a": true})")
                         << Visits{{5, true}, {1, 1}, {4, 3}, {2, 2}, {0, "n"}, {3, QJsonArray()}};
    QTest::newRow("unknown keys around and between")
        << QByteArray(R"({"0": 0, "A": 0, "b": 0, "id_": 0, "id_compan": 0, "id_companyx": 0,
                          "ida": 0, "id_user": 7, "watchersexclude": 0, "zz": 0, "id": 5})")
        << Visits{{1, 5}, {2, 7}};
    QTest::newRow("only the last key")
        << QByteArray(R"({"watchersExclude": null})") << Visits{{3, QJsonValue::Null}};
    QTest::newRow("only the first key after unknown ones")
        << QByteArray(R"({"zz": 1, "x": 1, "a": 9})") << Visits{{5, 9}};
    QTest::newRow("repeated key, last wins")
        << QByteArray(R"({"id": 1, "id": 2})") << Visits{{1, 2}};
    QTest::newRow("not Latin-1 keys")
        << QByteArray(R"({"\u00e9": 1, "\u4e2d": 2, "name": "x"})") << Visits{{0, "x"}};
}

void TestJsonFields::visitsKnownKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(Visits, expected);
    QJsonParseError err{};
    const QJsonObject obj = QJsonDocument::fromJson(json, &err).object();
    QCOMPARE(err.error, QJsonParseError::NoError);
    Visits seen;
    fields().visit(obj, [&seen](int field, const QJsonValue &v) { seen.append({field, v}); });
    QCOMPARE(seen, expected);
}

// An object built in code (not parsed) reads the same, and each key's number is
// its position in the list given, whatever the sorted order.
void TestJsonFields::numbersFollowTheGivenOrder()
{
    QCOMPARE(fields().count(), 6);
    QJsonObject obj;
    obj.insert("watchersExclude", 4);
    obj.insert("name", "n");
    obj.insert("other", 0);
    obj.insert("id", 8);
    QMap<int, QJsonValue> seen;
    fields().visit(obj, [&seen](int field, const QJsonValue &v) {
        QVERIFY(!seen.contains(field));
        seen.insert(field, v);
    });
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.value(0), QJsonValue("n"));
    QCOMPARE(seen.value(1), QJsonValue(8));
    QCOMPARE(seen.value(3), QJsonValue(4));
}

TAVO_TEST_GUILESS_MAIN(TestJsonFields)
#include "tst_jsonfields.moc"
