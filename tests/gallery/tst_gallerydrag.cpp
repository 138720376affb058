#include "messagecapture.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/jpegexif.h"
#include "app/uimetrics.h"
#include "gallery/gallerydragfile.h"
#include "gallery/screenshotsvideoform.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "widgets/imagebuttonbig.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
// A window of another program, in effect: it takes every file dropped on it.
class DropWindow : public QWidget
{
public:
    DropWindow() { setAcceptDrops(true); }
    QList<QUrl> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        dropped += event->mimeData()->urls();
        event->acceptProposedAction();
    }
};

QByteArray stampedJpeg(const QDateTime &date)
{
    QImage image(QSize(80, 60), QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    image.save(&buffer, "JPG");
    rewriteJpegExif(&buffer, date, QStringLiteral("Tavo 9.8.7 Linux"));
    return bytes;
}

QString exiftool(const QString &path)
{
    QProcess process;
    process.start("exiftool", {"-s3", "-DateTimeOriginal", "-Software", path});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
} // namespace

// Screenshots dragged out of the gallery onto another window with a real pointer (xdotool on
// a private X server).
class TestGalleryDrag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void dragOutWritesAStampedFileThatStays();
    void dragFileIsStampedAndKept();

private:
    // Presses on the item, moves onto the drop window and lets go there.
    bool dragWithPointer(QWidget *item, QWidget *target);

    TestHome m_home;
    StandInService m_service;
};

void TestGalleryDrag::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(300);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    MessageCapture::install();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    Globals::instance()->options()->token().set("drag-token");
    QJsonArray list;
    const QDateTime first(QDate(2023, 5, 1), QTime(10, 20, 30));
    for (int id = 2; id >= 1; --id) {
        const QDateTime date = first.addSecs(3600 * (id - 1));
        list.append(QJsonObject{
            {"id", id},
            {"dta_create", date.toString("yyyy-MM-dd hh:mm:ss")},
            {"info",
             QJsonObject{
                 {"file", QJsonObject{{"url", m_service.apiBaseUrl() +
                                                  QStringLiteral("/files/%1.jpg").arg(id)}}}}}});
        QVERIFY(m_service.script(
            "GET", QStringLiteral("/files/%1.jpg").arg(id),
            Reply::withBody(200, stampedJpeg(date), {{"Content-Type", "image/jpeg"}})));
    }
    QVERIFY(m_service.script("GET", "/draw-screens/index",
                             Reply::withJson(200, QJsonObject{{"draw_screens", list}})));
}

void TestGalleryDrag::cleanupTestCase()
{
    MessageCapture::uninstall();
    Globals::instance()->shutdown();
    m_service.stop();
}

bool TestGalleryDrag::dragWithPointer(QWidget *item, QWidget *target)
{
    const QPoint from = item->mapToGlobal(item->rect().center());
    const QPoint to = target->mapToGlobal(target->rect().center());
    auto at = [](const QPoint &p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    QStringList steps = QStringList{"mousemove"} + at(from) +
                        QStringList{"sleep", "0.2", "mousedown", "1", "sleep", "0.2", "mousemove"} +
                        at(from + QPoint(12, 12)) + QStringList{"sleep", "0.3", "mousemove"} +
                        at(to) + QStringList{"sleep", "0.3", "mousemove"} + at(to + QPoint(5, 5)) +
                        QStringList{"sleep", "0.3", "mouseup", "1"};
    QProcess xdotool;
    xdotool.start("xdotool", steps);
    // The drag runs its own loop here while xdotool moves the pointer.
    return QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000) &&
           xdotool.exitCode() == 0;
}

void TestGalleryDrag::dragOutWritesAStampedFileThatStays()
{
    Settings *settings = Globals::instance()->settings();
    settings->setScreenshotItemsIndex(1);
    settings->setScreenshotThumbsIndex(3);
    ScreenshotsVideoForm form;
    form.checkBoxVideos()->setChecked(false);
    form.setGeometry(20, 40, 900, 600);
    form.show();
    DropWindow target;
    target.setGeometry(1000, 200, 250, 250);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QVERIFY(QTest::qWaitFor([&] { return form.shownItems().size() == 2; }, 10000));
    ImageButtonBig *older = form.shownItems().at(1);
    QCOMPARE(older->itemText2, QString("1"));

    QVERIFY(dragWithPointer(older, &target));
    QTRY_COMPARE(target.dropped.size(), 1);
    // The gallery stepped aside when the drag left it.
    QVERIFY(!form.isVisible());
    const QString path = target.dropped.first().toLocalFile();
    QCOMPARE(QFileInfo(path).fileName(), QString("tavo-screen-2023-05-01-10-20-30.jpg"));
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & owner, owner);
    QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                  QFile::WriteOther | QFile::ExeOther),
             QFileDevice::Permissions());
    QCOMPARE(exiftool(path), QString("2023:05:01 10:20:30\nTavo 9.8.7 Linux"));
    // Slow targets read it later: it is still there well after the drop.
    QTest::qWait(2500);
    QVERIFY(QFile::exists(path));

    // The next drag replaces it.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(QTest::qWaitFor([&] { return form.shownItems().size() == 2; }, 10000));
    QVERIFY(dragWithPointer(form.shownItems().at(0), &target));
    QTRY_COMPARE(target.dropped.size(), 2);
    QCOMPARE(QFileInfo(target.dropped.last().toLocalFile()).fileName(),
             QString("tavo-screen-2023-05-01-11-20-30.jpg"));
    QVERIFY(!QFile::exists(path));
}

void TestGalleryDrag::dragFileIsStampedAndKept()
{
    GalleryDragFile drag;
    QTemporaryDir dir;
    drag.setDirectory(dir.filePath("private"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QString error;
    const QString first = drag.write(
        picture, JpgExif{"Tavo 9.8.7 Linux", QDateTime(QDate(2023, 5, 1), QTime(10, 20, 30))}, "1",
        &error);
    QVERIFY2(!first.isEmpty(), qPrintable(error));
    QCOMPARE(QFileInfo(first).fileName(), QString("tavo-screen-2023-05-01-10-20-30.jpg"));
    QProcess exif;
    exif.start("exiftool", {"-s3", "-DateTimeOriginal", "-Software", first});
    QVERIFY(exif.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(exif.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList({"2023:05:01 10:20:30", "Tavo 9.8.7 Linux"}));
    QVERIFY(QImage(first).size() == picture.size());

    // Without a date the id names it, made safe as a file name; the previous file goes.
    const QString second = drag.write(picture, JpgExif{}, "../x", &error);
    QVERIFY(!QFile::exists(first));
    QCOMPARE(QFileInfo(second).dir(), QFileInfo(first).dir());
    QVERIFY(!QFileInfo(second).fileName().contains('/'));
    QVERIFY(QFile::exists(second));
    exif.start("exiftool", {"-s3", "-Software", second});
    QVERIFY(exif.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(exif.readAllStandardOutput()).trimmed(), QString("UNKNOWN"));
    drag.removeCurrent();
    QVERIFY(!QFile::exists(second));

    // A folder that cannot be made: nothing is written, the reason is given.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    drag.setDirectory(dir.filePath("blocker/sub"));
    error.clear();
    QVERIFY(drag.write(picture, JpgExif{}, "3", &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(drag.currentPath().isEmpty());
}

TAVO_TEST_MAIN(TestGalleryDrag)
#include "tst_gallerydrag.moc"
