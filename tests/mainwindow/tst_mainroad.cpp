#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"
#include "tracking/actionqueue.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include "testmain.h"

namespace {
// The agree button: the first box right of the red "I don't agree" one on its middle row.
QRect agreeButton(const QImage &img)
{
    QRect red;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 0))
                red |= QRect(x, y, 1, 1);
    if (red.isNull())
        return QRect();
    const int y = red.center().y();
    const QRgb page = img.pixel(red.right() + 2, y);
    int from = -1;
    for (int x = red.right() + 2; x < img.width(); ++x) {
        const bool inside = img.pixel(x, y) != page;
        if (inside && from < 0)
            from = x;
        if (!inside && from >= 0)
            return QRect(from, red.top(), x - from, red.height());
    }
    return QRect();
}
} // namespace

// The real program in the demo world, driven like a user: the card, the hotkey, the
// consent page, and the day's total the service counts from the tracked time.
class TestMainRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trackTheFirstTicketForFiveSeconds();
    void aMinuteBringsAScreenshotAndActivity();

private:
    // Signs in as the demo account, opens the first card and starts its timer through
    // the consent page; answers the main window, the ticket and the timer.
    void startOnTheFirstTicket(ProgramHome &home, QProcess *p, QString *main, int *ticketId,
                               int *timerId);

    StandInService m_service;
    ProgramDriver m_driver;
};

void TestMainRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestMainRoad::init()
{
    QVERIFY(m_service.reset());
}

void TestMainRoad::cleanup()
{
    m_driver.killAll();
}

void TestMainRoad::startOnTheFirstTicket(ProgramHome &home, QProcess *p, QString *mainWindow,
                                         int *ticketId, int *timerId)
{
    const QString signInWindow = m_driver.windowOf(p);
    QVERIFY(!signInWindow.isEmpty());
    ProgramDriver::signInAsDemo(signInWindow);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/issues").isEmpty(), scaledMs(10000));
    const QString main = *mainWindow = m_driver.windowNamed(p, "Worked today");
    QVERIFY(!main.isEmpty());

    // The first card of the list, and the ticket the service listed first for it.
    const int cardHeight = ProgramDriver::metric(home, 70);
    QRect card;
    QVERIFY(!(card = m_driver.settledFirstCard(main, cardHeight)).isNull());
    const StandInService::Received listed = m_service.received("GET", "/issues").last();
    const QJsonObject first = m_service.askLike(listed, "/issues", listed.query)
                                  .value("issues")
                                  .toArray()
                                  .first()
                                  .toObject();
    *ticketId = first.value("id").toInt();
    const int number = first.value("number").toInt();
    QVERIFY(*ticketId > 0 && number > 0);

    ProgramDriver::clickAt(main, card.center().x(), card.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/comments/index").size(), 1,
                              scaledMs(5000));
    QCOMPARE(m_service.received("GET", "/comments/index").first().query.queryItemValue("number"),
             QString::number(number));
    // The page replaces the list: the ticket's card gives way to the comment list's card.
    QTRY_VERIFY_WITH_TIMEOUT(ProgramDriver::firstCard(m_driver.grab(main), cardHeight) != card,
                             5000);

    ProgramDriver::key("ctrl+alt+w");
    QRect agree;
    QTRY_VERIFY_WITH_TIMEOUT(!(agree = agreeButton(m_driver.grab(main))).isNull(), scaledMs(5000));
    QVERIFY(m_service.received("POST", "/timers").isEmpty());
    ProgramDriver::clickAt(main, agree.center().x(), agree.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, scaledMs(5000));
    QCOMPARE(m_service.received("POST", "/timers").first().json().value("id_issue").toInt(),
             *ticketId);

    const StandInService::Received aggregate =
        m_service.received("GET", "/timers/aggregate").last();
    QUrlQuery today;
    today.addQueryItem("filters[dta_from]", aggregate.query.queryItemValue("filters[dta_from]"));
    const QJsonObject timer =
        m_service.askLike(aggregate, "/timers", today).value("timers").toArray().first().toObject();
    QCOMPARE(timer.value("id_issue").toInt(), *ticketId);
    *timerId = timer.value("id").toInt();
}

void TestMainRoad::trackTheFirstTicketForFiveSeconds()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    QString main;
    int ticketId = 0;
    int timerId = 0;
    startOnTheFirstTicket(home, p, &main, &ticketId, &timerId);
    if (QTest::currentTestFailed())
        return;
    // The tracked time itself.
    QTest::qWait(5000);
    ProgramDriver::key("ctrl+alt+w");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/timers/change-dta-end").size(), 1,
                              scaledMs(5000));
    QCOMPARE(m_service.received("PUT", "/timers/change-dta-end").first().query.queryItemValue("id"),
             QString::number(timerId));
    QVERIFY(ProgramDriver::quit(home, p));

    // Signed in with the stored token: the day's total comes from the service.
    p = m_driver.start(home, m_service);
    QString titled;
    QElapsedTimer waited;
    waited.start();
    while (titled.isEmpty() && waited.elapsed() < scaledMs(15000)) {
        for (int s = 4; s <= 6 && titled.isEmpty(); ++s)
            titled = m_driver.windowNamed(
                p, QString("Worked today: 00:00:%1").arg(s, 2, 10, QChar('0')), 0);
    }
    QVERIFY2(!titled.isEmpty(), qPrintable(home.logTail()));
    qInfo().noquote() << ProgramDriver::windowName(titled);
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestMainRoad::aMinuteBringsAScreenshotAndActivity()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    QString main;
    int ticketId = 0;
    int timerId = 0;
    startOnTheFirstTicket(home, p, &main, &ticketId, &timerId);
    if (QTest::currentTestFailed())
        return;
    const QString timer = QString::number(timerId);
    // The demo company takes a screenshot a minute at "hd". The outbox sends the minute's
    // activity first and the screenshot after it: should the activity's request fail, both
    // wait for the first retry delay.
    const bool shotSent = QTest::qWaitFor(
        [&] { return !m_service.received("POST", "/timers-screens/create").isEmpty(); },
        scaledMs(60000 + ActionQueue::firstRetryDelayMs + 10000));
    if (!shotSent) {
        const QStringList lines = home.log().split('\n');
        for (const QString &line : lines)
            if (line.contains(QRegularExpression("Screenshot|Error code|status code|retry")))
                qWarning().noquote() << line;
    }
    QVERIFY2(shotSent, qPrintable(home.logTail()));
    QCOMPARE(m_service.received("POST", "/timers-screens/create").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers-activity-input/create").size(), 1,
                              5000);
    ProgramDriver::key("ctrl+alt+w");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/timers/change-dta-end").size(), 1,
                              scaledMs(5000));

    const StandInService::Received activity =
        m_service.received("POST", "/timers-activity-input/create").first();
    QCOMPARE(activity.query.queryItemValue("id_timer"), timer);
    const StandInService::Received shot =
        m_service.received("POST", "/timers-screens/create").first();
    QCOMPARE(shot.query.queryItemValue("id_timer"), timer);
    QByteArray jpeg;
    for (const StandInService::Part &part : shot.parts)
        if (part.name == "file")
            jpeg = part.data;
    const QImage image = QImage::fromData(jpeg, "JPEG");
    QCOMPARE(image.height(), 720);

    QTemporaryDir dir;
    QFile file(dir.filePath("shot.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    QProcess exiftool;
    exiftool.start("exiftool", {"-s3", "-DateTimeOriginal", "-Software", file.fileName()});
    QVERIFY(exiftool.waitForFinished(30000));
    const QStringList tags =
        QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed().split('\n');
    QCOMPARE(tags.size(), 2);
    QVERIFY2(QDateTime::fromString(tags.at(0), "yyyy:MM:dd HH:mm:ss").isValid(),
             qPrintable(tags.at(0)));
    QVERIFY2(tags.at(1).startsWith("Tavo 0.1.446"), qPrintable(tags.at(1)));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
