#include "widgets/timelinewidget.h"

#include "testhome.h"

#include "api/apiconstants.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/timer.h"
#include "model/user.h"
#include "settings/options.h"
#include "tracking/timespent.h"
#include "tracking/trackingclock.h"

#include <QTimer>
#include <QtTest>
#include "testmain.h"

namespace {
QDateTime utc(int h, int m)
{
    return QDateTime(QDate(2024, 3, 12), QTime(h, m), Qt::UTC);
}

bool isBlue(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

bool isWhite(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

// White pixels over the band between two columns (the label of a block).
int whitePixels(const QImage &image, int fromX, int toX)
{
    int n = 0;
    const int mid = image.height() / 2;
    for (int y = mid - 10; y <= mid + 10; ++y) {
        for (int x = fromX; x <= toX; ++x)
            n += isWhite(image.pixelColor(x, y)) ? 1 : 0;
    }
    return n;
}
} // namespace

class TestTimelineWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void durationLabel_data();
    void durationLabel();
    void hourLabel_data();
    void hourLabel();
    void blocks();
    void timersOfTheDay();
    void withoutTimeSpent();
    void repaintsOnceGiven();

private:
    TestHome m_home;
    QDateTime m_now;
};

void TestTimelineWidget::initTestCase()
{
    // The totals' reloads must reach nothing but a closed loopback port.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_now = utc(12, 30);
    TrackingClock::setUtcSource([this] { return m_now; });
}

void TestTimelineWidget::cleanupTestCase()
{
    TrackingClock::setUtcSource({});
    CacheStorage::shutdownInstance();
}

void TestTimelineWidget::durationLabel_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("label");
    QTest::newRow("hour and a half") << qint64(5400) << "1:30";
    QTest::newRow("just under an hour") << qint64(3599) << "1:00";
    QTest::newRow("59.5 minutes") << qint64(3570) << "1:00";
    QTest::newRow("half a minute rounds up") << qint64(90) << "0:02";
    QTest::newRow("under half a minute") << qint64(29) << "0:00";
    QTest::newRow("leading zero") << qint64(7 * 3600 + 5 * 60) << "7:05";
    QTest::newRow("over a day") << qint64(25 * 3600 + 59 * 60 + 31) << "26:00";
}

void TestTimelineWidget::durationLabel()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, label);
    QCOMPARE(TimelineWidget::durationLabel(seconds), label);
}

void TestTimelineWidget::hourLabel_data()
{
    QTest::addColumn<int>("nowHour");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("midday") << 12 << QStringList{"13", "12", "11", "10"};
    QTest::newRow("before midnight") << 23 << QStringList{"0", "23", "22", "21"};
    QTest::newRow("after midnight") << 0 << QStringList{"1", "0", "23", "22", "21"};
}

void TestTimelineWidget::hourLabel()
{
    QFETCH(int, nowHour);
    QFETCH(QStringList, labels);
    QStringList got;
    for (int line = 0; line < labels.size(); ++line)
        got << TimelineWidget::hourLabel(nowHour, line);
    QCOMPARE(got, labels);
}

void TestTimelineWidget::blocks()
{
    TimeSpent spent;
    spent.onTimerStarted(utc(10, 0));
    spent.onTimerStopped(utc(11, 30));
    spent.onTimerStarted(utc(8, 0));
    spent.onTimerStopped(utc(8, 10));
    spent.onTimerStarted(utc(12, 0));

    TimelineWidget timeline;
    timeline.resize(500, 60);
    timeline.setTimeSpent(&spent);
    const QImage image = timeline.grab().toImage();
    QCOMPARE(image.size(), QSize(500, 60));
    const int r = 500 - 40;
    const int mid = 30;
    QCOMPARE(timeline.xForTime(utc(10, 0)), double(r - 125));
    QCOMPARE(timeline.xForTime(utc(11, 30)), double(r - 50));

    // 10:00-11:30: blue from with its label inside.
    QVERIFY(!isBlue(image, r - 128, mid));
    QVERIFY(isBlue(image, r - 124, mid));
    QVERIFY(isBlue(image, r - 115, mid));
    QVERIFY(isBlue(image, r - 60, mid));
    QVERIFY(isBlue(image, r - 51, mid));
    QVERIFY(!isBlue(image, r - 47, mid));
    QVERIFY(whitePixels(image, r - 122, r - 53) > 10);
    // The band only: nothing blue at the top and bottom rows of the block's columns.
    QVERIFY(!isBlue(image, r - 100, 2));
    QVERIFY(!isBlue(image, r - 100, 57));

    // 08:00-08:10 is about 8 pixels wide: too narrow for a label.
    QVERIFY(isBlue(image, r - 222, mid));
    QVERIFY(isBlue(image, r - 219, mid));
    QCOMPARE(whitePixels(image, r - 225, r - 217), 0);

    // The run in progress, 12:00 to now.
    QVERIFY(isBlue(image, r - 20, mid));
    QVERIFY(!isBlue(image, r - 30, mid));
}

// The service's timers of the day come from the stored timer list; one still running
// (no end) draws nothing.
void TestTimelineWidget::timersOfTheDay()
{
    Globals::instance()->options()->user()->fromJson(QJsonObject{{"email", "erin@example.com"}});
    CacheStorage::instance()->init();
    QVERIFY(CacheStorage::instance()->isOpen());
    EntityCollection list(&TimeSpent::makeTimerEntity);
    list.setFromJson(QJsonArray{QJsonObject{{"id", 1},
                                            {"dta_start", "2024-03-12 09:00:00"},
                                            {"dta_end", "2024-03-12 09:30:00"}},
                                QJsonObject{{"id", 2}, {"dta_start", "2024-03-12 06:00:00"}}});
    CacheStorage::instance()->save(TimeSpent::timerListCacheType, list.toVariant(), QString());

    TimeSpent spent;
    CacheStorage::instance()->close();
    QCOMPARE(spent.timers().size(), 2);
    TimelineWidget timeline;
    timeline.resize(500, 60);
    timeline.setTimeSpent(&spent);
    const QImage image = timeline.grab().toImage();
    const auto *done = qobject_cast<const Timer *>(spent.timers().at(0));
    const auto *running = qobject_cast<const Timer *>(spent.timers().at(1));
    const double from = timeline.xForTime(done->dtaStart());
    const double to = timeline.xForTime(done->dtaEnd());
    QCOMPARE(to - from, 25.0);
    QVERIFY(isBlue(image, int(from) + 3, 30));
    QVERIFY(isBlue(image, int(to) - 3, 30));
    QVERIFY(!isBlue(image, int(to) + 3, 30));
    const int runningX = int(timeline.xForTime(running->dtaStart()));
    QVERIFY(runningX > 0 && runningX < 460);
    QVERIFY(!isBlue(image, runningX + 5, 30));
}

void TestTimelineWidget::withoutTimeSpent()
{
    TimelineWidget timeline;
    timeline.resize(500, 60);
    const QImage image = timeline.grab().toImage();
    int blueInBand = 0;
    for (int x = 0; x < 500; ++x) {
        if (x != 460)
            blueInBand += isBlue(image, x, 30) ? 1 : 0;
    }
    QCOMPARE(blueInBand, 0);
    // The present line, and a grid line at the half hour after now.
    QVERIFY(image.pixelColor(460, 30).blue() > image.pixelColor(460, 30).red() + 60);
    const QColor grid = image.pixelColor(485, 30);
    QVERIFY(grid.red() < 220 && qAbs(grid.red() - grid.blue()) < 30);
    QVERIFY(timeline.findChildren<QTimer *>().isEmpty());
}

void TestTimelineWidget::repaintsOnceGiven()
{
    TimeSpent first;
    TimeSpent second;
    second.onTimerStarted(utc(11, 0));
    TimelineWidget timeline;
    timeline.resize(500, 60);
    timeline.setTimeSpent(&first);
    timeline.setTimeSpent(&second);
    const auto timers = timeline.findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isActive());
    QCOMPARE(timers.first()->interval(), 1000);
    // The first one given stays: the running timer of the second draws nothing.
    const QImage image = timeline.grab().toImage();
    QVERIFY(!isBlue(image, 430, 30));
}

TAVO_TEST_MAIN(TestTimelineWidget)
#include "tst_timelinewidget.moc"
