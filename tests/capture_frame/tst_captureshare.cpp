#include "api/apiconstants.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/drawer/paintedobject.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "capture_frame/screenshotsview.h"
#include "captureframetestkit.h"
#include "drawertestkit.h"
#include "messagecapture.h"
#include "settings/globalhotkey.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "standinservice.h"
#include "widgets/animatedlabel.h"
#include "widgets/imagebutton.h"
#include "widgets/linkpreview.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using namespace overlaykit;
using Reply = StandInService::Reply;
Q_DECLARE_METATYPE(StandInService::Reply)

// Sharing a capture by a public link against the stand-in service, and the strip of
// recent captures: its rows, its reload from the service, its close marks and the
// restore of a capture into the overlay. A 1920x1080 X server at a ratio of 1.
namespace {

// Percent-encoding matters: every one of these characters means something in a query.
const QString token = QStringLiteral("tok/+&=%?#1");

QByteArray png(const QColor &c, const QSize &size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QPixmap picture(const QColor &c, const QSize &size = QSize(80, 60))
{
    QPixmap p(size);
    p.fill(c);
    return p;
}

QColor colourOf(const QPixmap &p)
{
    return p.toImage().pixelColor(p.width() / 2, p.height() / 2);
}

// The service's answer to a shared upload.
Reply sharedAnswer(int id)
{
    const QString hash = QStringLiteral("h%1").arg(id);
    Reply r = Reply::withJson(
        200, QJsonObject{{"id", id},
                         {"hash", hash},
                         {"is_shared", true},
                         {"info", QJsonObject{{"file", QJsonObject{{"url", "https://f"}}}}},
                         {"shared_url", "https://share.example.test/" + hash}});
    r.times = 1;
    return r;
}

QList<LinkPreview *> previews()
{
    QList<LinkPreview *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<LinkPreview *>(w); p && p->isVisible())
            out << p;
    return out;
}

} // namespace

class TestCaptureShare : public QObject
{
    Q_OBJECT

    CaptureFrame *frame() { return Globals::instance()->captureFrame(); }
    Settings *settings() { return Globals::instance()->settings(); }
    CacheManager *cache() { return Globals::instance()->cacheManager(); }

    QString pictureUrl(int n) const
    {
        return m_service.apiBaseUrl() + QStringLiteral("/pictures/%1.png?size=full").arg(n);
    }

    // The service's newest pictures, as the list request answers them.
    Reply listOf(const QList<int> &ids)
    {
        QJsonArray screens;
        for (int id : ids) {
            screens.append(
                QJsonObject{{"id", id},
                            {"dta_create", "2026-03-05 14:07:09"},
                            {"info", QJsonObject{{"file", QJsonObject{{"url", pictureUrl(id)}}}}}});
        }
        Reply r = Reply::withJson(200, QJsonObject{{"draw_screens", screens}});
        r.times = 1;
        return r;
    }

    void servePicture(int id, const QByteArray &bytes, int delayMs = 0)
    {
        Reply r = Reply::withBody(200, bytes, {{"Content-Type", "image/png"}});
        r.delayMs = delayMs;
        QVERIFY(m_service.script("GET", QStringLiteral("/pictures/%1.png").arg(id), r));
    }

    int requestsFor(const QByteArray &method, const QString &path)
    {
        return m_service.received(method, path).size();
    }

    void editArea(const QRect &area)
    {
        Globals::instance()->setLastSelectedArea(area, false);
        openFromTray();
        frame()->changeModeAfterRegionSelection();
        QCOMPARE(frame()->frameMode(), int(CaptureFrame::Editing));
    }

    // A rectangle drawn inside the selection, then selected.
    void drawSelectedRectangle()
    {
        CaptureFrame *f = frame();
        f->onRectangle(true);
        drawerinput::move(f, QPointF(320, 220), Qt::NoButton);
        drawerinput::press(f, QPointF(320, 220));
        for (int i = 1; i <= 8; ++i)
            drawerinput::move(f, QPointF(320 + 10 * i, 220 + 10 * i));
        drawerinput::release(f, QPointF(400, 300));
        QVERIFY(!f->paintedObjects().isEmpty());
        QVERIFY(f->paintedObjects().last()->boundingRect().width() > 40);
        f->onRectangle(false);
        f->selectPaintedObject(f->paintedObjects().last());
        QVERIFY(f->paintedObjects().last()->isSelected());
    }

    ImageButton *thumbnail(ScreenshotsView *view, int row)
    {
        return qobject_cast<ImageButton *>(view->itemWidget(view->item(row)));
    }

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        clearHintCounters(3);
        QString error;
        QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error),
                 qPrintable(error));
        QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
        Globals::instance()->options()->token().set(token);
        m_backdrop.showColour(QColor(40, 90, 160));
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        settings()->setShowLastSelectedArea(true);
        settings()->setAutoSelectPainterToolEnabled(false);
        Globals::instance()->connectCaptureFrameSettings();
        MessageCapture::install();
    }

    void cleanupTestCase()
    {
        MessageCapture::uninstall();
        // No log line ever held the token, encoded or not.
        const QByteArray encoded = QUrl::toPercentEncoding(token);
        for (const QString &line : MessageCapture::messages()) {
            QVERIFY2(!line.contains(token), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromLatin1(encoded)), qPrintable(line));
        }
        settings()->setServerSyncEnabled(false);
        Globals::instance()->shutdown();
        m_service.stop();
    }

    void init()
    {
        QVERIFY(m_service.reset());
        settings()->setGalleryVisibleAfterScreenshot(0);
    }

    void cleanup()
    {
        for (LinkPreview *p : previews())
            p->close();
        QPointer<CaptureFrame> f = frame();
        if (f && f->isVisible()) {
            f->onCancel();
            QTRY_VERIFY(f.isNull());
        }
        QCoreApplication::processEvents();
        cache()->clear();
    }

    // Share uploads with is_shared 1, then activates the link; the overlay keeps the
    // selected rectangle selected and stays open until the link is active, then the
    // popup shows the link. The gallery hotkey fires then, for "Always" and "After
    // screenshot".
    void shareShowsTheLinkOnceActive_data()
    {
        QTest::addColumn<int>("galleryWhen");
        QTest::addColumn<int>("galleryOpens");
        QTest::newRow("never") << 0 << 0;
        QTest::newRow("always") << 1 << 1;
        QTest::newRow("after screenshot") << 2 << 1;
        QTest::newRow("after video") << 3 << 0;
    }

    void shareShowsTheLinkOnceActive()
    {
        QFETCH(int, galleryWhen);
        QFETCH(int, galleryOpens);
        settings()->setGalleryVisibleAfterScreenshot(galleryWhen);
        Reply slowActivation = Reply::withJson(200, QJsonObject{});
        slowActivation.delayMs = scaledMs(800);
        QVERIFY(m_service.script("POST", "/draw-screens/activate", slowActivation));
        QSignalSpy gallery(settings()->screenshotsManagerHotKey(), &GlobalHotKey::activated);

        editArea(QRect(300, 200, 200, 150));
        drawSelectedRectangle();
        if (QTest::currentTestFailed())
            return;
        QPointer<CaptureFrame> f = frame();
        const PainterObjectSharedPtr rectangle = f->paintedObjects().last();
        QAction *share = f->contextMenu()->actions().at(2);
        QCOMPARE(share->text(), QString("Share"));
        share->trigger();

        QCOMPARE(cache()->count(), 1);
        QCOMPARE(cache()->pixmapAt(0).size(), QSize(200, 150));
        QVERIFY(rectangle->isSelected());
        // The gallery waits for the link: a share that fails must not be hidden under it.
        QCOMPARE(gallery.count(), 0);
        QTRY_COMPARE(requestsFor("POST", "/draw-screens/activate"), 1);
        QCOMPARE(gallery.count(), 0);
        QVERIFY(f && f->isVisible());
        QVERIFY(previews().isEmpty());

        QTRY_COMPARE(previews().size(), 1);
        QCOMPARE(previews().first()->link(), QString("https://share.example.test/h600"));
        QTRY_VERIFY(f.isNull());
        const auto uploads = m_service.received("POST", "/draw-screens/create");
        QCOMPARE(uploads.size(), 1);
        QByteArray shared;
        for (const auto &part : uploads.first().parts)
            if (part.name == "is_shared")
                shared = part.data;
        QCOMPARE(shared, QByteArray("1"));
        QCOMPARE(gallery.count(), galleryOpens);
    }

    // A refused upload leaves the overlay open with the error in its hint; an overlay
    // closed while its share runs is gone quietly: no popup comes later.
    void failedAndAbandonedShares()
    {
        Reply refused = Reply::withJson(500, QJsonObject{{"message", "no"}});
        refused.times = 1;
        QVERIFY(m_service.script("POST", "/draw-screens/create", refused));
        editArea(QRect(300, 200, 200, 150));
        QPointer<CaptureFrame> f = frame();
        emit f->toolMenu()->modeSelected(8);
        QTRY_COMPARE(requestsFor("POST", "/draw-screens/create"), 1);
        QTest::qWait(scaledMs(300));
        QVERIFY(f && f->isVisible());
        QVERIFY(previews().isEmpty());

        Reply slow = Reply::withJson(200, QJsonObject{});
        slow.delayMs = scaledMs(500);
        QVERIFY(m_service.script("POST", "/draw-screens/activate", slow));
        emit f->toolMenu()->modeSelected(8);
        f->onCancel();
        QTRY_VERIFY(f.isNull());
        QTRY_COMPARE(requestsFor("POST", "/draw-screens/activate"), 1);
        QTest::qWait(scaledMs(800));
        QVERIFY(previews().isEmpty());
        QVERIFY(!frame()->isVisible());
    }

    // A refused or broken share upload is seen: the overlay stays open and on top with
    // the message, which stays until the user presses a key; no gallery opens, no popup.
    void failedShareIsSeen_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("shown");
        Reply serverError = Reply::withJson(500, QJsonObject{{"message", "no"}});
        QTest::newRow("500") << serverError << "Sharing failed: the service answered 500";
        Reply tooLarge = Reply::withBody(413,
                                         "<html><body><h1>413 Request Entity Too Large</h1>"
                                         "</body></html>",
                                         {{"Content-Type", "text/html"}});
        QTest::newRow("413") << tooLarge << "Sharing failed: the service answered 413";
        Reply refusedPicture = Reply::withJson(
            417, QJsonObject{{"first_errors", QJsonObject{{"img", "The file is too big."}}}});
        QTest::newRow("417 with the service's text")
            << refusedPicture << "Sharing failed: The file is too big.";
        Reply dropped;
        dropped.destroy = true;
        QTest::newRow("dropped connection") << dropped << "Sharing failed: ";
    }

    void failedShareIsSeen()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, shown);
        settings()->setGalleryVisibleAfterScreenshot(1);
        QSignalSpy gallery(settings()->screenshotsManagerHotKey(), &GlobalHotKey::activated);
        QVERIFY(m_service.script("POST", "/draw-screens/create", reply));
        editArea(QRect(300, 200, 200, 150));
        QPointer<CaptureFrame> f = frame();
        emit f->toolMenu()->modeSelected(8);
        // A dropped connection may be tried again by the network layer.
        QTRY_VERIFY(requestsFor("POST", "/draw-screens/create") >= 1);
        QTRY_VERIFY(f->hintLabel()->isVisible());
        const QString text = f->hintLabel()->text();
        QVERIFY2(text.startsWith(shown), qPrintable(text));
        QVERIFY2(!text.contains('<') && text.size() < 300, qPrintable(text));
        // Well past the old 750 ms: still there, still on top, nothing else opened.
        QTest::qWait(scaledMs(1500));
        QVERIFY(f && f->isVisible());
        QVERIFY(f->hintLabel()->isVisible());
        QCOMPARE(f->hintLabel()->text(), text);
        QCOMPARE(gallery.count(), 0);
        QVERIFY(previews().isEmpty());
        QCOMPARE(requestsFor("POST", "/draw-screens/activate"), 0);
        const QPoint inside = f->mapToGlobal(QPoint(400, 275));
        QCOMPARE(QApplication::topLevelAt(inside), f.data());

        // The user acts: the message goes, the overlay is as it was.
        QTest::keyClick(f, Qt::Key_Shift);
        QTRY_VERIFY(!f->hintLabel()->isVisible());
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
    }

    // The user signs out while a share is on its way (the cache is stored and emptied,
    // as the sign-out does): what the service answers later shows no link, no message
    // and opens nothing; a share after the next sign-in shows its own link.
    void signOutDuringAShare_data()
    {
        QTest::addColumn<QString>("slowPath");
        QTest::addColumn<Reply>("slowReply");
        Reply uploaded = sharedAnswer(600);
        Reply activated = Reply::withJson(200, QJsonObject{});
        Reply refused = Reply::withJson(500, QJsonObject{{"message", "no"}});
        for (Reply *r : {&uploaded, &activated, &refused}) {
            r->delayMs = scaledMs(700);
            r->times = 1;
        }
        QTest::newRow("upload answered") << "/draw-screens/create" << uploaded;
        QTest::newRow("upload refused") << "/draw-screens/create" << refused;
        QTest::newRow("activation answered") << "/draw-screens/activate" << activated;
        QTest::newRow("activation refused") << "/draw-screens/activate" << refused;
    }

    void signOutDuringAShare()
    {
        QFETCH(QString, slowPath);
        QFETCH(Reply, slowReply);
        QVERIFY(m_service.script("POST", slowPath, slowReply));
        settings()->setGalleryVisibleAfterScreenshot(1);
        QSignalSpy gallery(settings()->screenshotsManagerHotKey(), &GlobalHotKey::activated);
        editArea(QRect(300, 200, 200, 150));
        QPointer<CaptureFrame> f = frame();
        emit f->toolMenu()->modeSelected(8);
        QTRY_COMPARE(requestsFor("POST", slowPath), 1);
        cache()->saveCache();
        cache()->clear();
        QTest::qWait(scaledMs(1400));
        QVERIFY(previews().isEmpty());
        QCOMPARE(gallery.count(), 0);
        QVERIFY(f && f->isVisible());
        const QString hint = f->hintLabel()->text();
        QVERIFY2(!f->hintLabel()->isVisible() || !(hint.contains("fail", Qt::CaseInsensitive) ||
                                                   hint.contains("error", Qt::CaseInsensitive)),
                 qPrintable(hint));
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));

        // Signed in again, the same capture is shared and shows its own link once.
        QVERIFY(m_service.script("POST", "/draw-screens/create", sharedAnswer(610)));
        emit f->toolMenu()->modeSelected(8);
        QTRY_COMPARE(previews().size(), 1);
        QCOMPARE(previews().first()->link(), QString("https://share.example.test/h610"));
        QTRY_VERIFY(f.isNull());
        QTest::qWait(scaledMs(300));
        QCOMPARE(previews().size(), 1);
        QCOMPARE(gallery.count(), 1);
    }

    // A private upload that fails while an overlay is open (the batch sent at opening)
    // is no share: it shows nothing.
    void failedPrivateUploadShowsNothing()
    {
        QVERIFY(m_service.script(
            "POST", "/draw-screens/create",
            Reply::withJson(
                417, QJsonObject{{"first_errors", QJsonObject{{"img", "The file is too big."}}}})));
        cache()->push(picture(Qt::red), QRect(0, 0, 80, 60));
        editArea(QRect(300, 200, 200, 150));
        QTRY_COMPARE(requestsFor("POST", "/draw-screens/create"), 1);
        QTest::qWait(scaledMs(300));
        QVERIFY(!frame()->hintLabel()->isVisible() ||
                !frame()->hintLabel()->text().contains("too big"));
    }

    // Opening the overlay pushes no settings; a tool colour the user changes is pushed
    // once.
    void openingPushesNoSettings()
    {
        openFromTray();
        closeOpenOverlay();
        QTest::qWait(scaledMs(300));
        const int before = requestsFor("PUT", "/settings-global/update");
        for (int i = 0; i < 2; ++i) {
            openFromTray();
            closeOpenOverlay();
        }
        QTest::qWait(scaledMs(500));
        QCOMPARE(requestsFor("PUT", "/settings-global/update"), before);

        openFromTray();
        const QColor old = settings()->rectangleColor();
        const QColor changed = old == QColor(Qt::green) ? QColor(Qt::blue) : QColor(Qt::green);
        frame()->setRectangleColor(changed);
        QTRY_COMPARE(requestsFor("PUT", "/settings-global/update"), before + 1);
        QTest::qWait(scaledMs(500));
        QCOMPARE(requestsFor("PUT", "/settings-global/update"), before + 1);
        const QJsonArray values = m_service.received("PUT", "/settings-global/update")
                                      .last()
                                      .json()
                                      .value("client_settings")
                                      .toArray();
        bool seen = false;
        for (const QJsonValue &v : values) {
            if (v.toObject().contains("rectangleColor")) {
                seen = true;
                QCOMPARE(v.toObject().value("rectangleColor").toInt(),
                         int(changed.rgb() & 0xffffff));
            }
        }
        QVERIFY(seen);
        frame()->setRectangleColor(old);
    }

    // Rows mirror the cache: n captures give n thumbnails and the gallery button; an
    // empty cache gives no row at all, and more than five give five.
    void rowsFromTheCache_data()
    {
        QTest::addColumn<int>("captures");
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 4;
        QTest::newRow("six") << 6 << 6;
    }

    void rowsFromTheCache()
    {
        QFETCH(int, captures);
        QFETCH(int, rows);
        for (int i = 0; i < captures; ++i)
            cache()->push(picture(QColor(10 * i, 50, 50)), QRect(0, 0, 80, 60));
        ScreenshotsView view;
        QCOMPARE(view.count(), rows);
        for (int i = 0; i + 1 < rows; ++i)
            QCOMPARE(view.itemWidget(view.item(i))->objectName(), QString("ImageButton%1").arg(i));
        if (rows)
            QCOMPARE(view.itemWidget(view.item(rows - 1))->objectName(),
                     QString("opengalleryButton"));
    }

    // A reload asks for the five newest pictures, downloads only those the cache lacks,
    // with the token as an encoded query item, and fills the rows as they arrive.
    void loadDownloadsOnlyWhatIsMissing()
    {
        cache()->addPixmapToIndex(picture(Qt::green), "1234", 0,
                                  JpgExif{"Tavo", QDateTime::currentDateTime()});
        QVERIFY(m_service.script("GET", "/draw-screens/index", listOf({1234, 1235, 1236})));
        servePicture(1235, png(Qt::red));
        servePicture(1236, png(Qt::blue));
        ScreenshotsView view;
        view.load();
        QTRY_COMPARE(cache()->nameAt(2), QString("1236"));
        QTRY_COMPARE(cache()->nameAt(1), QString("1235"));
        QCOMPARE(view.count(), 4);
        QCOMPARE(cache()->nameAt(0), QString("1234"));
        QCOMPARE(colourOf(cache()->pixmapAt(0)), QColor(Qt::green));
        QCOMPARE(colourOf(cache()->pixmapAt(2)), QColor(Qt::blue));
        QVERIFY(thumbnail(&view, 2));

        const auto list = m_service.received("GET", "/draw-screens/index");
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().queryItems,
                 (QList<QPair<QString, QString>>{{"per-page", "5"}, {"filters[type]", "image"}}));
        QCOMPARE(requestsFor("GET", "/pictures/1234.png"), 0);
        const auto got = m_service.received("GET", "/pictures/1235.png");
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().queryItems,
                 (QList<QPair<QString, QString>>{{"size", "full"}, {"access_token", token}}));
    }

    // A picture that lands after a capture was pushed does not overwrite it.
    void latePictureAfterACacheChange()
    {
        QVERIFY(m_service.script("GET", "/draw-screens/index", listOf({2001})));
        servePicture(2001, png(Qt::red), scaledMs(600));
        ScreenshotsView view;
        view.load();
        QTRY_COMPARE(requestsFor("GET", "/pictures/2001.png"), 1);
        cache()->push(picture(Qt::yellow), QRect(0, 0, 80, 60));
        QTest::qWait(scaledMs(1200));
        QCOMPARE(cache()->count(), 1);
        QCOMPARE(colourOf(cache()->pixmapAt(0)), QColor(Qt::yellow));
        QVERIFY(cache()->nameAt(0) != "2001");
    }

    // Bad answers: 500 listed pictures make five rows; an undecodable picture leaves
    // its row blank.
    void boundedAndUndecodableAnswers()
    {
        QList<int> many;
        for (int i = 0; i < 500; ++i)
            many << 3000 + i;
        QVERIFY(m_service.script("GET", "/draw-screens/index", listOf(many)));
        for (int i = 0; i < 5; ++i)
            servePicture(3000 + i, i == 1 ? QByteArray("not a picture") : png(Qt::red));
        ScreenshotsView view;
        view.load();
        QTRY_COMPARE(view.count(), 6);
        QTRY_COMPARE(cache()->nameAt(4), QString("3004"));
        QTest::qWait(scaledMs(200));
        QVERIFY(cache()->count() <= 5);
        QVERIFY(cache()->nameAt(1) != "3001");
        QCOMPARE(requestsFor("GET", "/pictures/3005.png"), 0);
    }

    // The close mark of an uploaded capture deletes it from the service and reloads; a
    // capture never uploaded goes from the cache alone.
    void closeMarkDeletes()
    {
        cache()->push(picture(Qt::red), QRect(0, 0, 80, 60));
        cache()->addPixmapToIndex(picture(Qt::green), "1234", 0, JpgExif{"Tavo", QDateTime()});
        ScreenshotsView view;
        QCOMPARE(view.count(), 2);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseClick(thumbnail(&view, 0)->closeLabel(), Qt::LeftButton);
        QTRY_COMPARE(view.count(), 0);
        QCOMPARE(cache()->count(), 0);
        QTRY_COMPARE(requestsFor("DELETE", "/draw-screens/delete"), 1);
        const auto del = m_service.received("DELETE", "/draw-screens/delete").first();
        QCOMPARE(del.json(), (QJsonObject{{"ids", QJsonArray{"1234"}}}));
        QTRY_COMPARE(requestsFor("GET", "/draw-screens/index"), 1);

        cache()->push(picture(Qt::red), QRect(0, 0, 80, 60));
        view.fillFromCache();
        QTest::mouseClick(thumbnail(&view, 0)->closeLabel(), Qt::LeftButton);
        QTRY_COMPARE(view.count(), 0);
        QTest::qWait(scaledMs(300));
        QCOMPARE(requestsFor("DELETE", "/draw-screens/delete"), 1);
    }

    // In the overlay: after a removal the thumbnail now on that row restores its own
    // capture; restoring while a region is edited keeps that region as a recent capture.
    void restoreFromTheStrip()
    {
        // The service's list fails, so the strip keeps the cache's rows.
        QVERIFY(m_service.script("GET", "/draw-screens/index", Reply::withJson(500, {})));
        cache()->push(picture(Qt::red, QSize(120, 90)), QRect(0, 0, 120, 90));
        cache()->push(picture(Qt::green, QSize(100, 80)), QRect(0, 0, 100, 80));
        Globals::instance()->setLastSelectedArea(QRect(), false);
        openFromTray();
        ScreenshotsView *view = frame()->galleryView();
        QTRY_COMPARE(view->count(), 3);
        frame()->galleryStrip()->show();
        QTest::mouseClick(thumbnail(view, 0)->closeLabel(), Qt::LeftButton);
        QTRY_COMPARE(view->count(), 2);
        QCOMPARE(cache()->count(), 1);
        thumbnail(view, 0)->clicked();
        CaptureFrame *f = frame();
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
        const QRect restored = f->selection();
        QCOMPARE(restored.size(), QSize(120, 90));
        QCOMPARE(restored.center(), QRect(0, 0, 1920, 1080).center());
        QVERIFY(!f->galleryStrip()->isVisible());
        QCOMPARE(f->background().toImage().pixelColor(restored.center()), QColor(Qt::red));
        QCOMPARE(f->background().toImage().pixelColor(restored.topLeft() - QPoint(3, 3)),
                 QColor(Qt::black));
        QCOMPARE(cache()->count(), 1);

        // Editing now: restoring pushes the region being edited first.
        cache()->push(picture(Qt::blue, QSize(60, 40)), QRect(0, 0, 60, 40));
        view->fillFromCache();
        thumbnail(view, 0)->clicked();
        QCOMPARE(cache()->count(), 3);
        QCOMPARE(cache()->pixmapAt(0).size(), QSize(120, 90));
        QCOMPARE(colourOf(cache()->pixmapAt(0)), QColor(Qt::red));
        QCOMPARE(f->selection().size(), QSize(60, 40));
        QCOMPARE(f->undoStack()->count(), 0);
        // Keys still reach the overlay.
        QCOMPARE(QWidget::keyboardGrabber(), f);
    }

    // A one-pixel capture restores and copies whole; one larger than the screen copies
    // what the screen shows of it and stays whole among the recent captures.
    void tinyAndHugeCapturesRestore_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("larger than the screen") << QSize(4000, 3000);
    }

    void tinyAndHugeCapturesRestore()
    {
        QFETCH(QSize, size);
        cache()->push(picture(Qt::magenta, size), QRect(QPoint(), size));
        Globals::instance()->setLastSelectedArea(QRect(), false);
        openFromTray();
        QPointer<CaptureFrame> f = frame();
        f->restoreImage(cache()->pixmapAt(0));
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
        QCOMPARE(f->selection().size(), size);
        QGuiApplication::clipboard()->clear();
        f->onScreenshotToBuffer();
        QTRY_VERIFY(f.isNull());
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), size.boundedTo(QSize(1920, 1080)));
        QCOMPARE(copied.pixelColor(copied.width() / 2, copied.height() / 2), QColor(Qt::magenta));
        QCOMPARE(cache()->count(), 2);
        QCOMPARE(cache()->pixmapAt(1).size(), size);
    }

private:
    StandInService m_service;
    Backdrop m_backdrop;
};

TAVO_TEST_MAIN(TestCaptureShare)
#include "tst_captureshare.moc"
