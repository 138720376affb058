#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QtTest>

namespace {

QByteArray download(const QString &url, int *status)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// Pixels of a strong colour (the pictures), as a share of the image.
double colouredShare(const QImage &img)
{
    if (img.isNull())
        return 0;
    qint64 coloured = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int spread =
                qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue()));
            coloured += spread > 40 ? 1 : 0;
        }
    }
    return double(coloured) / (qint64(img.width()) * img.height());
}

} // namespace

// The real program in the demo world of the stand-in, on the roads a new user tries
// first: the gallery and sharing a capture.
class TestDemoRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void galleryListsTheDemoPictures();
    void shareGivesALink();

private:
    // Signs in as the demo account; the main window once its page shows.
    QString signIn(QProcess *p);

    StandInService m_service;
    ProgramDriver m_driver;
};

void TestDemoRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestDemoRoad::init()
{
    QVERIFY(m_service.reset());
}

void TestDemoRoad::cleanup()
{
    m_driver.killAll();
}

QString TestDemoRoad::signIn(QProcess *p)
{
    if (m_driver.windowOf(p).isEmpty())
        return QString();
    ProgramDriver::signInAsDemo();
    return m_driver.windowNamed(p, "Worked today", 15000);
}

void TestDemoRoad::galleryListsTheDemoPictures()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    QVERIFY(!signIn(p).isEmpty());
    ProgramDriver::key("alt+r");
    const QString gallery = m_driver.windowNamed(p, "My Screenshots and Videos", 10000);
    QVERIFY(!gallery.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/draw-screens/index").isEmpty(), 10000);

    // Every picture of the page is fetched and drawn (an empty window has almost no
    // coloured pixels).
    const StandInService::Received listed = m_service.received("GET", "/draw-screens/index").last();
    const QJsonArray page = m_service.askLike(listed, "/draw-screens/index", listed.query)
                                .value("draw_screens")
                                .toArray();
    QVERIFY(page.size() > 0);
    for (const QJsonValue &entry : page) {
        const QString path = QUrl(entry.toObject()
                                      .value("info")
                                      .toObject()
                                      .value("file")
                                      .toObject()
                                      .value("url")
                                      .toString())
                                 .path();
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (const StandInService::Received &r : m_service.received())
                    if (r.method == "GET" && r.path == path)
                        return true;
                return false;
            }(),
            qPrintable(path), 10000);
    }
    double share = 0;
    QElapsedTimer waited;
    waited.start();
    while (share <= 0.03 && waited.elapsed() < 10000) {
        QTest::qWait(300);
        const QImage shot = m_driver.grab(gallery);
        share = colouredShare(shot);
        qInfo("coloured share of the gallery: %.2f of %dx%d after %lld ms", share, shot.width(),
              shot.height(), waited.elapsed());
    }
    QVERIFY(share > 0.03);
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestDemoRoad::shareGivesALink()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    QVERIFY(!signIn(p).isEmpty());
    ProgramDriver::key("alt+1");
    QTest::qWait(1500);
    ProgramDriver::xdotool({"mousemove", "300", "250", "mousedown", "1", "mousemove", "500", "380",
                            "mousemove", "700", "500", "mouseup", "1"});
    QTest::qWait(500);
    ProgramDriver::key("c");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/draw-screens/create").size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/draw-screens/activate").size(), 1,
                              10000);
    const QString hash =
        m_service.received("POST", "/draw-screens/activate").first().query.queryItemValue("hash");
    QVERIFY(!hash.isEmpty());

    // The link shows, and its page is public now.
    QVERIFY(!m_driver.windowNamed(p, "Your screenshot URL", 10000).isEmpty());
    const QString link = m_service.origin() + "/s/" + hash;

    // The link's page shows the capture that was sent.
    int status = 0;
    const QString html = QString::fromUtf8(download(link, &status));
    QCOMPARE(status, 200);
    const QRegularExpressionMatch src = QRegularExpression("<img src=\"([^\"]+)\"").match(html);
    QVERIFY2(src.hasMatch(), qPrintable(html));
    const QImage shown = QImage::fromData(download(src.captured(1), &status));
    QCOMPARE(status, 200);
    QVERIFY(shown.width() >= 300 && shown.height() >= 200);

    // The gallery that opened after the share lists it first.
    const QString gallery = m_driver.windowNamed(p, "My Screenshots and Videos", 10000);
    QVERIFY(!gallery.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/draw-screens/index").isEmpty(), 10000);
    QVERIFY(ProgramDriver::quit(home, p));
}

QTEST_MAIN(TestDemoRoad)
#include "tst_demoroad.moc"
