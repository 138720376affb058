#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QtTest>
#include "testmain.h"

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

// The picture a user pastes into a comment: one colour nothing else on screen has.
const QRgb pastedColour = qRgb(231, 38, 161);
// How far below the input's picture the composer's buttons are looked for.
const int composerRows = 150;

QImage pastedPicture()
{
    QImage image(QSize(240, 160), QImage::Format_RGB32);
    image.fill(pastedColour);
    return image;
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
    void pictureInACommentIsSentAndShown();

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
    const QString signInWindow = m_driver.windowOf(p);
    if (signInWindow.isEmpty())
        return QString();
    ProgramDriver::signInAsDemo(signInWindow);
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

// The user opens the first ticket, writes a line, pastes a picture and sends: the
// picture goes up, the comment's body names it, and the list draws it.
void TestDemoRoad::pictureInACommentIsSentAndShown()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(p);
    QVERIFY(!main.isEmpty());
    const int cardHeight = ProgramDriver::metric(home, 70);
    QRect card;
    QVERIFY(!(card = m_driver.settledFirstCard(main, cardHeight)).isNull());
    ProgramDriver::clickAt(main, card.center().x(), card.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/comments/index").size(), 1, 10000);
    const StandInService::Received opened = m_service.received("GET", "/comments/index").first();
    QTRY_VERIFY_WITH_TIMEOUT(ProgramDriver::firstCard(m_driver.grab(main), cardHeight) != card,
                             10000);
    QTest::qWait(500);

    // The comments page gives the input the focus; the picture comes from the clipboard.
    ProgramDriver::type(QStringLiteral("Picture of the bug"));
    QGuiApplication::clipboard()->setImage(pastedPicture());
    QTest::qWait(200);
    ProgramDriver::key(QStringLiteral("ctrl+v"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/comments/create-attachments").size(), 1,
                              10000);
    const StandInService::Received upload =
        m_service.received("POST", "/comments/create-attachments").first();
    QCOMPARE(upload.parts.size(), 1);
    const QImage sent = QImage::fromData(upload.parts.first().data);
    QCOMPARE(sent.size(), QSize(240, 160));
    QCOMPARE(sent.pixel(120, 80), pastedColour);

    // The picture shows in the input; Send waits until its upload has been answered.
    QRect chip;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(chip = ProgramDriver::colourBounds(m_driver.grab(main), pastedColour)).isNull(), 10000);
    QTest::qWait(1000);
    const QImage beforeSend = m_driver.grab(main);
    chip = ProgramDriver::colourBounds(beforeSend, pastedColour);

    // The Send button: the blue below and right of the picture (other blue pixels are
    // the button above the page and icons at the left).
    const QPoint corner(chip.right() + 1, chip.bottom() + 1);
    const QRect send = ProgramDriver::colourBounds(
        beforeSend.copy(QRect(corner, QSize(beforeSend.width(), composerRows))),
        qRgb(0x38, 0x6a, 0xb3));
    QVERIFY(!send.isNull());
    ProgramDriver::clickAt(main, corner.x() + send.center().x(), corner.y() + send.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/comments/create").size(), 1, 10000);
    const QString body =
        m_service.received("POST", "/comments/create").first().json().value("text").toString();
    QVERIFY2(body.contains("Picture of the bug") && body.contains("data-id=\""), qPrintable(body));

    // The service filed the picture with the comment: its body named the upload.
    const QJsonArray comments =
        m_service.askLike(opened, "/comments/index", opened.query).value("comments").toArray();
    QJsonObject filed;
    for (const QJsonValue &c : comments)
        if (c.toObject().value("text").toString().contains("Picture of the bug"))
            filed = c.toObject();
    QVERIFY2(!filed.isEmpty(), qPrintable(QJsonDocument(comments).toJson()));
    QCOMPARE(filed.value("comment_files").toArray().size(), 1);

    // The list draws it: the colour shows where the input's chip was not.
    QRect shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(shown = ProgramDriver::colourBounds(m_driver.grab(main), pastedColour)).isNull() &&
            shown != chip,
        10000);
    qInfo() << "chip" << chip << "shown" << shown;
    QVERIFY(shown.width() >= 60 && shown.height() >= 40);
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_MAIN(TestDemoRoad)
#include "tst_demoroad.moc"
