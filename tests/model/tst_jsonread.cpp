#include "model/jsonread.h"

#include <QJsonDocument>
#include <QtTest>
#include "testmain.h"

#include <time.h>

// The typed readers every entity uses for the service's JSON.
class TestJsonRead : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void integers_data();
    void integers();
    void flags_data();
    void flags();
    void texts_data();
    void texts();
    void doubles_data();
    void doubles();
    void dates_data();
    void dates();
    void sizes();
};

// The value of "v" in a JSON text, so that numbers are read as the parser reads them.
static QJsonValue jsonValue(const char *text)
{
    const QJsonObject obj = QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}").object();
    return obj.value(QLatin1String("v"));
}

void TestJsonRead::initTestCase()
{
    // A zone with a daylight-saving gap, so a date read as local time would move.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestJsonRead::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole") << QByteArray("12") << 12;
    QTest::newRow("whole written as fraction") << QByteArray("12.0") << 12;
    QTest::newRow("negative") << QByteArray("-7") << -7;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483648LL);
    QTest::newRow("2^31") << QByteArray("2147483648") << -1;
    QTest::newRow("below int min") << QByteArray("-2147483649") << -1;
    QTest::newRow("huge") << QByteArray("1e300") << -1;
    QTest::newRow("fraction") << QByteArray("12.5") << -1;
    QTest::newRow("digits as text") << QByteArray("\"12\"") << -1;
    QTest::newRow("true") << QByteArray("true") << -1;
    QTest::newRow("null") << QByteArray("null") << -1;
    QTest::newRow("object") << QByteArray("{}") << -1;
}

void TestJsonRead::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(int, expected);
    QCOMPARE(JsonRead::toInt(jsonValue(json.constData()), -1), expected);
}

void TestJsonRead::flags_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("one") << QByteArray("1") << false;
    QTest::newRow("text true") << QByteArray("\"true\"") << false;
    QTest::newRow("null") << QByteArray("null") << false;
}

void TestJsonRead::flags()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    QCOMPARE(JsonRead::toBool(jsonValue(json.constData())), expected);
}

void TestJsonRead::texts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QByteArray("\"abc\"") << "abc";
    QTest::newRow("empty text is a text") << QByteArray("\"\"") << "";
    QTest::newRow("number") << QByteArray("5") << "dflt";
    QTest::newRow("null") << QByteArray("null") << "dflt";
    QTest::newRow("array") << QByteArray("[\"a\"]") << "dflt";
}

void TestJsonRead::texts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(JsonRead::toString(jsonValue(json.constData()), QStringLiteral("dflt")), expected);
}

void TestJsonRead::doubles_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expected");
    QTest::newRow("fraction") << QByteArray("12.5") << 12.5;
    QTest::newRow("whole") << QByteArray("3") << 3.0;
    QTest::newRow("text") << QByteArray("\"12.5\"") << -2.0;
    QTest::newRow("null") << QByteArray("null") << -2.0;
}

void TestJsonRead::doubles()
{
    QFETCH(QByteArray, json);
    QFETCH(double, expected);
    QCOMPARE(JsonRead::toDouble(jsonValue(json.constData()), -2.0), expected);
}

void TestJsonRead::dates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("expected");
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("service text") << QByteArray("\"2024-03-05 17:20:00\"")
                                  << utc(2024, 3, 5, 17, 20, 0);
    QTest::newRow("inside a local clock gap")
        << QByteArray("\"2024-03-31 02:30:00\"") << utc(2024, 3, 31, 2, 30, 0);
    QTest::newRow("inside a local clock repeat")
        << QByteArray("\"2024-10-27 02:30:00\"") << utc(2024, 10, 27, 2, 30, 0);
    QTest::newRow("iso T") << QByteArray("\"2024-03-05T17:20:00\"") << QDateTime();
    QTest::newRow("with zone") << QByteArray("\"2024-03-05 17:20:00Z\"") << QDateTime();
    QTest::newRow("no seconds") << QByteArray("\"2024-03-05 17:20\"") << QDateTime();
    QTest::newRow("bad day") << QByteArray("\"2024-02-30 10:00:00\"") << QDateTime();
    QTest::newRow("empty") << QByteArray("\"\"") << QDateTime();
    QTest::newRow("null") << QByteArray("null") << QDateTime();
    QTest::newRow("number") << QByteArray("1709659200") << QDateTime();
}

void TestJsonRead::dates()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, expected);
    const QDateTime got = JsonRead::toServiceDate(jsonValue(json.constData()));
    QCOMPARE(got.isNull(), expected.isNull());
    if (!expected.isNull()) {
        QCOMPARE(got.timeSpec(), Qt::UTC);
        QCOMPARE(got.date(), expected.date());
        QCOMPARE(got.time(), expected.time());
    }
}

void TestJsonRead::sizes()
{
    const auto obj = [](const char *text) { return QJsonDocument::fromJson(text).object(); };
    QCOMPARE(JsonRead::toSize(obj("{\"w\":320,\"h\":200}")), QSize(320, 200));
    QCOMPARE(JsonRead::toSize(obj("{\"w\":320}")), QSize(320, 0));
    QCOMPARE(JsonRead::toSize(obj("{\"w\":\"320\",\"h\":1.5}")), QSize(0, 0));
    QCOMPARE(JsonRead::toSize(QJsonObject()), QSize(0, 0));
}

TAVO_TEST_GUILESS_MAIN(TestJsonRead)
#include "tst_jsonread.moc"
