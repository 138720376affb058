// The text browser: height from its document, links, and where its pictures come from.
#include "picturetestkit.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/imagedownloader.h"
#include "app/globals.h"
#include "widgets/linkpolicy.h"
#include "widgets/textbrowser.h"

#include "processrunner.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include "testmain.h"

#include <sys/stat.h>

class TestTextBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyDocumentHasNoHeight();
    void narrowerIsTaller();
    void neverScrolls();
    void onlyOpenableLinksLeave();
    void linkPolicy_data();
    void linkPolicy();
    void cachedPictureAtFirstLayout();
    void remotePicturesOffFetchNothing();
    void localFilesNeverRead_data();
    void localFilesNeverRead();
    void servedPictureShowsAfterDownload();
    void browserGoneBeforeDownloadEnds();

private:
    QString servePicture(const QString &name, int delayMs = 0);

    TestHome m_home;
    StandInService m_service;
    QList<QUrl> m_opened;
};

static const QString longText = QStringLiteral(
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
    "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation.");

void TestTextBrowser::initTestCase()
{
    PictureTestKit::setUp();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

// A 40 x 120 red PNG at a fresh address of the stand-in (plain http on loopback).
QString TestTextBrowser::servePicture(const QString &name, int delayMs)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PictureTestKit::solid(40, 120, Qt::red).save(&buffer, "PNG");
    auto reply = StandInService::Reply::withBody(200, bytes, {{"Content-Type", "image/png"}});
    reply.delayMs = delayMs;
    if (!m_service.script("GET", "/pictures/" + name, reply))
        return QString();
    return m_service.apiBaseUrl() + "/pictures/" + name;
}

void TestTextBrowser::init()
{
    m_opened.clear();
    LinkPolicy::setLinkOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TestTextBrowser::cleanup()
{
    LinkPolicy::setLinkOpener({});
}

void TestTextBrowser::emptyDocumentHasNoHeight()
{
    TextBrowser browser;
    browser.setFrameShape(QFrame::NoFrame);
    QCOMPARE(browser.contentsMargins(), QMargins());
    QCOMPARE(browser.documentHeight(), 0);
}

void TestTextBrowser::narrowerIsTaller()
{
    TextBrowser browser;
    browser.setPlainText(longText);
    browser.show();
    browser.resize(600, 10);
    const int wide = browser.height();
    QCOMPARE(wide, browser.documentHeight());
    QVERIFY(wide > 0);
    browser.resize(150, 10);
    QVERIFY(browser.height() > wide);
    QCOMPARE(browser.sizeHint().height(), browser.height());
}

void TestTextBrowser::neverScrolls()
{
    TextBrowser browser;
    QString text;
    for (int i = 0; i < 500; ++i)
        text += longText + "\n";
    browser.setPlainText(text);
    browser.resize(200, 100);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QVERIFY(!browser.verticalScrollBar()->isVisible());
    QVERIFY(!browser.horizontalScrollBar()->isVisible());
    QVERIFY(!browser.verticalScrollBar()->isEnabled());
}

void TestTextBrowser::onlyOpenableLinksLeave()
{
    TextBrowser browser;
    browser.setHtml("<p><a href=\"file:///etc/passwd\">first link</a></p>"
                    "<p><a href=\"javascript:x\">second link</a></p>"
                    "<p><a href=\"https://example.com/x?y=1\">third link</a></p>");
    browser.resize(300, 10);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    const QUrl before = browser.source();
    QTextBlock block = browser.document()->firstBlock();
    int links = 0;
    for (; block.isValid(); block = block.next()) {
        QTextCursor c(block);
        c.setPosition(block.position() + 2);
        const QPoint at = browser.cursorRect(c).center();
        QVERIFY(!browser.anchorAt(at).isEmpty());
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
        ++links;
    }
    QCOMPARE(links, 3);
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://example.com/x?y=1")});
    // Nothing navigated inside.
    QCOMPARE(browser.source(), before);
    QVERIFY(browser.toPlainText().contains("first link"));
}

void TestTextBrowser::linkPolicy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<bool>("fetchable");
    QTest::newRow("https") << "https://example.com/a.png" << true << true;
    QTest::newRow("http") << "http://example.com/a.png" << true << false;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.png" << true << true;
    QTest::newRow("http localhost") << "http://localhost/a.png" << true << true;
    QTest::newRow("mailto") << "mailto:a@b.c" << true << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("javascript") << "javascript:x" << false << false;
    QTest::newRow("relative") << "a.png" << false << false;
    QTest::newRow("ftp") << "ftp://example.com/a" << false << false;
    QTest::newRow("qrc") << "qrc:/assets/x.png" << false << false;
}

void TestTextBrowser::linkPolicy()
{
    QFETCH(QString, url);
    QFETCH(bool, openable);
    QFETCH(bool, fetchable);
    QCOMPARE(LinkPolicy::isOpenableLink(QUrl(url)), openable);
    QCOMPARE(LinkPolicy::isFetchablePicture(QUrl(url)), fetchable);
    if (!openable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("link not opened"));
    QCOMPARE(LinkPolicy::openLink(QUrl(url)), openable);
}

void TestTextBrowser::cachedPictureAtFirstLayout()
{
    const QString url = "https://pictures.example/cached.png";
    ImageDownloader::cachePixmap(url, PictureTestKit::solid(40, 120, Qt::red));
    TextBrowser browser;
    browser.setLoadRemoteImages();
    browser.resize(300, 10);
    browser.setHtml(QString("<img src=\"%1\">").arg(url));
    QVERIFY(browser.documentHeight() >= 120);
    const QImage shot = browser.viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(10, 60), QColor(Qt::red));
}

void TestTextBrowser::remotePicturesOffFetchNothing()
{
    const QString url = "https://pictures.example/off.png";
    ImageDownloader::cachePixmap(url, PictureTestKit::solid(40, 120, Qt::red));
    const QString plainHttp = "http://pictures.example/plain.png";
    ImageDownloader::cachePixmap(plainHttp, PictureTestKit::solid(40, 120, Qt::red));
    TextBrowser off;
    off.resize(300, 10);
    off.setHtml(QString("<img src=\"%1\">").arg(url));
    QVERIFY(off.documentHeight() < 120);
    // Plain http to another host is never taken, even from the cache.
    TextBrowser on;
    on.setLoadRemoteImages();
    on.resize(300, 10);
    on.setHtml(QString("<img src=\"%1\">").arg(plainHttp));
    QVERIFY(on.documentHeight() < 120);
}

void TestTextBrowser::localFilesNeverRead_data()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("remote pictures off") << false;
    QTest::newRow("remote pictures on") << true;
}

void TestTextBrowser::localFilesNeverRead()
{
    QFETCH(bool, remote);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.png");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString png = dir.filePath("real.png");
    QVERIFY(PictureTestKit::solid(40, 120, Qt::red).save(png));

    TextBrowser browser;
    if (remote)
        browser.setLoadRemoteImages();
    browser.resize(300, 10);
    browser.setSearchPaths({dir.path()});
    QElapsedTimer timer;
    timer.start();
    // A FIFO would block any reader: the browser must not open it.
    browser.setHtml(QString("<img src=\"%1\"><img src=\"file://%1\"><img src=\"pipe.png\">"
                            "<link rel=\"stylesheet\" href=\"%2\">")
                        .arg(fifo, dir.filePath("style.css")));
    QVERIFY(browser.documentHeight() < 120);
    browser.setHtml(
        QString("<img src=\"%1\"><img src=\"file://%1\"><img src=\"real.png\">").arg(png));
    QVERIFY(browser.documentHeight() < 120);
    // A read of the FIFO would block for good; the bound grows with the machine's time scale.
    QVERIFY(timer.elapsed() < scaledMs(5000));
}

void TestTextBrowser::servedPictureShowsAfterDownload()
{
    const QString url = servePicture("served.png");
    QVERIFY(!url.isEmpty());
    TextBrowser browser;
    browser.setLoadRemoteImages();
    browser.resize(300, 10);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    browser.setHtml(QString("<p>before</p><p><img src=\"%1\">").arg(url));
    QVERIFY(browser.documentHeight() < 120);
    // Nothing more is asked of the owner than the height it reads.
    QTRY_VERIFY(browser.documentHeight() >= 120);
    // The owner fixes the height from it, as after new text.
    browser.setFixedHeight(browser.documentHeight());
    QTRY_COMPARE(browser.viewport()->grab().toImage().pixelColor(10, browser.height() - 20),
                 QColor(Qt::red));
    QCOMPARE(m_service.received("GET", "/pictures/served.png").size(), 1);

    // The next document finds it in the cache at its first layout.
    TextBrowser second;
    second.setLoadRemoteImages();
    second.resize(300, 10);
    second.setHtml(QString("<img src=\"%1\">").arg(url));
    QVERIFY(second.documentHeight() >= 120);
    QCOMPARE(m_service.received("GET", "/pictures/served.png").size(), 1);
}

void TestTextBrowser::browserGoneBeforeDownloadEnds()
{
    const QString url = servePicture("late.png", 300);
    QVERIFY(!url.isEmpty());
    ImageDownloader *images = Globals::instance()->imageDownloader();
    QSignalSpy finished(images, &ImageDownloader::urlFinished);
    auto *browser = new TextBrowser;
    browser->setLoadRemoteImages();
    browser->resize(300, 10);
    browser->setHtml(QString("<img src=\"%1\">").arg(url));
    QVERIFY(browser->documentHeight() < 120);
    delete browser;
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), url);
    QVERIFY(ImageDownloader::cachedPixmap(url, nullptr));
}

TAVO_TEST_MAIN(TestTextBrowser)
#include "tst_textbrowser.moc"
