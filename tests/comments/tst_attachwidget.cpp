#include "editortestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "api/commentcreateattachmentapi.h"
#include "api/enqueueapirequest.h"
#include "app/uimetrics.h"
#include "comments/attachwidget.h"
#include "comments/commenteditorgraphics.h"
#include "comments/interactiveviewer.h"
#include "comments/literalprogressbar.h"
#include "comments/viewertextedit.h"
#include "widgets/fontellobutton.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <limits>
#include <sys/stat.h>

using namespace EditorTestKit;

// The chip that stands for one attachment while it uploads and afterwards.
class TestAttachWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void barShowsTheNameLiterally_data();
    void barShowsTheNameLiterally();
    void progressIsScaledIntoTheIntRange_data();
    void progressIsScaledIntoTheIntRange();
    void previewTakesItsSize_data();
    void previewTakesItsSize();
    void videoPreviewShowsThePlayIcon();
    void plainChipIgnoresPictures();
    void localPictureAddressIsRefused();
    void captionAndWidths();
    void closeButtons();
    void destructionAbortsARunningUpload();
    void focusedCaptionGoesWithTheChip();

private:
    StandInService m_service;
    QTemporaryDir m_dir;
};

void TestAttachWidget::initTestCase()
{
    const QString error = setUp(m_service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_dir.isValid());
}

void TestAttachWidget::init()
{
    QVERIFY(resetForCase(m_service));
}

void TestAttachWidget::cleanupTestCase()
{
    tearDown(m_service);
}

void TestAttachWidget::barShowsTheNameLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("percent p") << "shot %p.png";
    QTest::newRow("value and maximum") << "%v of %m.mp4";
    QTest::newRow("trailing percent") << "100%";
    QTest::newRow("quotes and a line break") << "a \"b\"\nc.png";
}

void TestAttachWidget::barShowsTheNameLiterally()
{
    QFETCH(QString, name);
    for (bool plain : {true, false}) {
        AttachWidget chip(name, nullptr, nullptr, plain);
        chip.uploadProgress(30, 120);
        QCOMPARE(chip.progressBar()->text(), " " + name);
        chip.setUploadFinished("image/png");
        QCOMPARE(chip.progressBar()->value(), 100);
        QCOMPARE(chip.progressBar()->text(), " " + name);
    }
}

void TestAttachWidget::progressIsScaledIntoTheIntRange_data()
{
    const qint64 intMax = std::numeric_limits<int>::max();
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::newRow("small") << qint64(50) << qint64(200) << 50 << 200;
    QTest::newRow("int max") << intMax << intMax << int(intMax) << int(intMax);
    QTest::newRow("6 GB half sent")
        << qint64(3000000000) << qint64(6000000000) << 1000000000 << 2000000000;
    // Divided by 233, the smallest divisor that brings the total under the int maximum.
    QTest::newRow("500 GB all sent")
        << qint64(500000000000) << qint64(500000000000) << 2145922746 << 2145922746;
    QTest::newRow("more than the total") << qint64(300) << qint64(200) << 200 << 200;
    QTest::newRow("negative sent") << qint64(-4) << qint64(200) << 0 << 200;
}

void TestAttachWidget::progressIsScaledIntoTheIntRange()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(int, value);
    QFETCH(int, maximum);
    AttachWidget chip("a.png", nullptr, nullptr, true);
    chip.uploadProgress(sent, total);
    QCOMPARE(chip.progressBar()->maximum(), maximum);
    QCOMPARE(chip.progressBar()->value(), value);
    // An unknown total changes nothing.
    chip.uploadProgress(10, 0);
    chip.uploadProgress(10, -1);
    QCOMPARE(chip.progressBar()->maximum(), maximum);
    QCOMPARE(chip.progressBar()->value(), value);
}

void TestAttachWidget::previewTakesItsSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("wide and large") << QSize(2000, 1000) << QSize(604, 302);
    QTest::newRow("small and wide") << QSize(50, 40) << QSize(100, 100);
    QTest::newRow("narrow and tall") << QSize(60, 200) << QSize(100, 200);
    QTest::newRow("square") << QSize(300, 300) << QSize(300, 300);
    QTest::newRow("one pixel high") << QSize(5000, 1) << QSize(604, 1);
}

void TestAttachWidget::previewTakesItsSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    const QString name = QString("p%1x%2.png").arg(picture.width()).arg(picture.height());
    const QString url = serve(m_service, name, png(picture));
    QVERIFY(!url.isEmpty());
    QWidget window;
    window.resize(1000, 700);
    auto *chip = new AttachWidget(name, nullptr, &window, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(chip->closeButton()->isVisible());
    QVERIFY(chip->progressBar()->isVisible());
    chip->updateVideo(url, url);
    QTRY_VERIFY_WITH_TIMEOUT(chip->viewer()->isVisible(), scaledMs(5000));
    // The picture fills its box but for the picture helper's gap of metric 2 at the right.
    QCOMPARE(chip->viewer()->graphics()->naturalSize(), shown - QSize(2, 0));
    QVERIFY(chip->viewer()->width() >= shown.width());
    QVERIFY(!chip->closeButton()->isVisible());
    QVERIFY(!chip->progressBar()->isVisible());
    QTRY_COMPARE(chip->height(), chip->viewer()->sizeHint().height());
    QVERIFY(chip->height() >= shown.height() + 10);
    QVERIFY(!chip->viewer()->graphics()->isVideo());
    QCOMPARE(m_service.received("GET", "/files/" + name).size(), 1);
    QCOMPARE(MessageCapture::count("AttachWidget::pixmapDownloaded"), 1);

    // The picture is cached now: a second chip shows it at once.
    AttachWidget again(name, nullptr, &window, false);
    again.updateVideo(url, url);
    QCOMPARE(again.viewer()->graphics()->naturalSize(), shown - QSize(2, 0));
    QCOMPARE(m_service.received("GET", "/files/" + name).size(), 1);
}

void TestAttachWidget::videoPreviewShowsThePlayIcon()
{
    const QString poster = serve(m_service, "poster.png", png(QSize(400, 200)));
    QWidget window;
    window.resize(1000, 700);
    auto *chip = new AttachWidget("clip.mp4", nullptr, &window, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    chip->updateVideo(m_service.apiBaseUrl() + "/files/clip.mp4", poster, "clip.mp4");
    QVERIFY(chip->viewer()->graphics()->isVideo());
    QCOMPARE(chip->viewer()->graphics()->filePath(), QString("clip.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(chip->viewer()->isVisible(), scaledMs(5000));
    QCOMPARE(chip->viewer()->graphics()->naturalSize(), QSize(398, 200));
}

void TestAttachWidget::plainChipIgnoresPictures()
{
    const QString url = serve(m_service, "plain.png", png(QSize(30, 30)));
    AttachWidget chip("report.pdf", nullptr, nullptr, true);
    QVERIFY(chip.isPlain());
    QVERIFY(!chip.viewer());
    chip.updateVideo(url, url, "report.pdf");
    QTest::qWait(scaledMs(200));
    QCOMPARE(m_service.received("GET", "/files/plain.png").size(), 0);
    QCOMPARE(chip.caption(), QString());
}

void TestAttachWidget::localPictureAddressIsRefused()
{
    // A FIFO would block whoever opened it for reading.
    const QString fifo = m_dir.filePath("thumb.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    AttachWidget chip("a.png", nullptr, nullptr, false);
    chip.updateVideo(QUrl::fromLocalFile(fifo).toString(), QUrl::fromLocalFile(fifo).toString());
    QTest::qWait(scaledMs(200));
    QVERIFY(chip.viewer()->isHidden());
    QCOMPARE(MessageCapture::count("media source refused, scheme: file"), 1);
}

void TestAttachWidget::captionAndWidths()
{
    const QString url = serve(m_service, "cap.png", png(QSize(300, 300)));
    QWidget window;
    window.resize(1000, 700);
    auto *chip = new AttachWidget("cap.png", nullptr, &window, false);
    QCOMPARE(chip->width(), contentWidth - 10);
    QCOMPARE(chip->sizeHint().width(), contentWidth - 10);
    chip->setPreviewWidth(500);
    QCOMPARE(chip->sizeHint().width(), 500);
    QCOMPARE(chip->width(), contentWidth - 10);

    chip->setCaption("first");
    chip->setCaption(QString());          // an empty caption keeps the one given
    QCOMPARE(chip->caption(), QString()); // taken when the preview shows
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    chip->updateVideo(url, url);
    QTRY_VERIFY_WITH_TIMEOUT(chip->viewer()->isVisible(), scaledMs(5000));
    QTRY_COMPARE(chip->caption(), QString("first"));
    QCOMPARE(chip->minimumWidth(), 500);
    AttachWidget plain("x.pdf", nullptr, nullptr, true);
    plain.setCaption("ignored");
    QCOMPARE(plain.caption(), QString());
}

void TestAttachWidget::closeButtons()
{
    // Plain chip: hidden, cancelled, then gone.
    QPointer<AttachWidget> plain = new AttachWidget("x.pdf", nullptr, nullptr, true);
    plain->show();
    QSignalSpy plainCancelled(plain.data(), &AttachWidget::cancelled);
    QTest::mouseClick(plain->closeButton(), Qt::LeftButton);
    QCOMPARE(plainCancelled.size(), 1);
    QTRY_VERIFY(!plain);

    // Preview chip: hidden and cancelled; its owner decides the rest.
    QWidget window;
    window.resize(1000, 700);
    auto *chip = new AttachWidget("y.png", nullptr, &window, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy cancelled(chip, &AttachWidget::cancelled);
    QTest::mouseClick(chip->closeButton(), Qt::LeftButton);
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(chip->isHidden());
    QTest::qWait(50);
    QCOMPARE(window.findChildren<AttachWidget *>().size(), 1);

    // The picture's own close button hands the caption back.
    chip->show();
    chip->setCaption("kept");
    const QString url = serve(m_service, "z.png", png(QSize(200, 100)));
    chip->updateVideo(url, url);
    QTRY_VERIFY_WITH_TIMEOUT(chip->viewer()->isVisible(), scaledMs(5000));
    QTRY_COMPARE(chip->caption(), QString("kept"));
    QSignalSpy hided(chip, &AttachWidget::hided);
    emit chip->viewer()->graphics()->closed();
    QCOMPARE(hided.size(), 1);
    QCOMPARE(hided.at(0).at(0).toString(), QString("kept"));
    QVERIFY(chip->isHidden());
}

void TestAttachWidget::destructionAbortsARunningUpload()
{
    StandInService::Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("POST", "/comments/create-attachments", silent));
    QPointer<CommentCreateAttachmentAPI> request = new CommentCreateAttachmentAPI;
    QSignalSpy errors(request.data(), &BaseAPI::error);
    auto *chip = new AttachWidget("s.png", request, nullptr, false);
    enqueueApiRequest(request.data(), QString(), png(QSize(10, 10)));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/comments/create-attachments").size(), 1,
                              scaledMs(5000));
    delete chip;
    QCOMPARE(MessageCapture::count("~AttachWidget: uploading aborted"), 1);
    QCOMPARE(errors.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_service.received("POST", "/comments/create-attachments").value(0).brokenOff,
        scaledMs(5000));

    // Once the owner deleted the request there is nothing to abort.
    auto *later = new AttachWidget("t.png", request, nullptr, false);
    delete request.data();
    MessageCapture::clear();
    delete later;
    QCOMPARE(MessageCapture::count("~AttachWidget"), 0);
}

void TestAttachWidget::focusedCaptionGoesWithTheChip()
{
    QWidget window;
    window.resize(1000, 700);
    auto *chip = new AttachWidget("f.png", nullptr, &window, false);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    chip->setCaption("typed");
    chip->updateVideo(serve(m_service, "f.png", png(QSize(100, 80))),
                      m_service.apiBaseUrl() + "/files/f.png");
    QTRY_VERIFY_WITH_TIMEOUT(chip->viewer()->isVisible(), scaledMs(5000));
    QWidget *caption = chip->viewer()->captionEditor();
    QTRY_VERIFY(caption->isVisible());
    caption->setFocus();
    QTRY_VERIFY(caption->hasFocus());
    delete chip;
    QVERIFY(window.findChildren<AttachWidget *>().isEmpty());
}

TAVO_TEST_MAIN(TestAttachWidget)
#include "tst_attachwidget.moc"
