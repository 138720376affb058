#include "editortestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "comments/attachwidget.h"
#include "comments/commenteditorgraphics.h"
#include "comments/interactiveviewer.h"
#include "comments/literalprogressbar.h"
#include "editors/attachablefile.h"
#include "editors/commenttextedit.h"
#include "widgets/fontellobutton.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include "testmain.h"

#include <sys/stat.h>

using namespace EditorTestKit;

namespace {

const QString uploadPath = QStringLiteral("/comments/create-attachments");
const QChar object = QChar::ObjectReplacementCharacter;

struct Input
{
    QWidget window;
    CommentTextEdit *edit;
    QSignalSpy started;
    QSignalSpy ended;
    Input()
        : edit(new CommentTextEdit(&window)), started(edit, &CommentTextEdit::uploadStarted),
          ended(edit, &CommentTextEdit::uploadEnded)
    {
        window.resize(1000, 800);
        edit->setFixedWidth(900);
        edit->setMinimumTextHeight(30);
        edit->setMaximumTextHeight(700);
        edit->clearAll();
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    void paste(const QSize &size)
    {
        QApplication::clipboard()->setImage(picture(size));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    void drop(const QList<QUrl> &urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = edit->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &drop);
    }
    bool previewShown(int key) const
    {
        AttachWidget *chip = edit->chip(key);
        return chip && chip->viewer()->isVisible();
    }
};

// The body's content, between the body tags.
QString bodyOf(const QString &html)
{
    const int open = html.indexOf('>', html.indexOf("<body"));
    return html.mid(open + 1, html.lastIndexOf("</body>") - open - 1);
}

QString pictureHtml(int id, const QString &url, const QSize &size, const QString &captionHtml)
{
    return QString("<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"%1\" "
                   "src=\"%2\" width=\"%3\" height=\"%4\" alt=\"Screenshot-%1\" />%5</div>")
        .arg(id)
        .arg(url)
        .arg(size.width())
        .arg(size.height())
        .arg(captionHtml);
}

} // namespace

// Pictures and videos pasted or dropped into the comment input, their uploads, and the
// comment body written from the input.
class TestCommentUploads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pastedPicturesUploadAndShow();
    void bodyKeepsEveryLine();
    void cursorPassesOverObjects();
    void pictureCloseGivesTheCaptionBack();
    void cancellingARunningUpload();
    void cancellingAFinishedUpload();
    void uploadErrorRemovesTheObject();
    void deleteBackspaceAndUndo();
    void uploadsRunningCount();
    void badUploadReplies();
    void replyKinds_data();
    void replyKinds();
    void droppedUrls_data();
    void droppedUrls();

private:
    // The next upload is taken and never answered.
    bool scriptSilentUpload()
    {
        StandInService::Reply silent;
        silent.silent = true;
        return m_service.script("POST", uploadPath, silent);
    }
    StandInService m_service;
    QTemporaryDir m_dir;
};

void TestCommentUploads::initTestCase()
{
    const QString error = setUp(m_service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_dir.isValid());
}

void TestCommentUploads::init()
{
    QVERIFY(resetForCase(m_service));
}

void TestCommentUploads::cleanupTestCase()
{
    tearDown(m_service);
}

void TestCommentUploads::pastedPicturesUploadAndShow()
{
    QVERIFY(scriptPictureUpload(m_service, 11, QSize(2000, 1000)));
    QVERIFY(scriptPictureUpload(m_service, 12, QSize(60, 200)));
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    input.paste(QSize(120, 90));
    input.paste(QSize(40, 30));
    QCOMPARE(input.edit->attachments().keys(), QList<int>({1, 2}));
    QCOMPARE(input.edit->chip(1)->progressBar()->text(), QString(" screenshot_1"));
    QCOMPARE(input.edit->chip(2)->progressBar()->text(), QString(" screenshot_2"));
    QCOMPARE(input.started.size(), 2);

    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), 2, scaledMs(5000));
    const auto uploads = m_service.received("POST", uploadPath);
    // Both uploads run at once: the service may see them in either order.
    QSet<int> widths;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(uploads[i].parts.size(), 1);
        const StandInService::Part &part = uploads[i].parts.first();
        QCOMPARE(part.name, QString("files[]"));
        QCOMPARE(part.filename, QString("screenshot.png"));
        QCOMPARE(part.contentType, QString("image/png"));
        const QSize size = QImage::fromData(part.data, "PNG").size();
        QVERIFY2(size == QSize(120, 90) || size == QSize(40, 30),
                 qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
        widths.insert(size.width());
    }
    QCOMPARE(widths, (QSet<int>{120, 40}));

    // The service answers in the order it received them: the first gets 11 (2000×1000).
    const bool firstPasteFirst =
        QImage::fromData(uploads[0].parts.first().data, "PNG").width() == 120;
    const int firstId = firstPasteFirst ? 11 : 12;
    const int secondId = firstPasteFirst ? 12 : 11;
    const QSize firstShown = firstPasteFirst ? QSize(602, 302) : QSize(98, 200);
    const QSize secondShown = firstPasteFirst ? QSize(98, 200) : QSize(602, 302);
    QTRY_VERIFY_WITH_TIMEOUT(input.previewShown(1) && input.previewShown(2), scaledMs(5000));
    QCOMPARE(input.edit->chip(1)->viewer()->graphics()->naturalSize(), firstShown);
    QCOMPARE(input.edit->chip(2)->viewer()->graphics()->naturalSize(), secondShown);
    QCOMPARE(input.edit->attachments().value(1).id, firstId);
    QCOMPARE(input.edit->attachments().value(2).id, secondId);
    QCOMPARE(input.ended.size(), 2);
    QCOMPARE(input.edit->runningUploads(), 0);

    // The counter goes on after clearing.
    input.edit->clearAll();
    QVERIFY(input.edit->attachments().isEmpty());
    QTRY_VERIFY(!input.edit->chip(1) && !input.edit->chip(2));
    QVERIFY(scriptPictureUpload(m_service, 13, QSize(300, 300)));
    input.paste(QSize(10, 10));
    QCOMPARE(input.edit->attachments().keys(), QList<int>({3}));
    QCOMPARE(input.edit->chip(3)->progressBar()->text(), QString(" screenshot_3"));
    QTRY_VERIFY_WITH_TIMEOUT(input.previewShown(3), scaledMs(5000));
    QCOMPARE(input.edit->chip(3)->viewer()->graphics()->naturalSize(), QSize(298, 300));
}

void TestCommentUploads::bodyKeepsEveryLine()
{
    QVERIFY(scriptPictureUpload(m_service, 7, QSize(300, 200)));
    const QString url = m_service.apiBaseUrl() + "/files/m7.png";
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "Helloa<b");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(input.edit, Qt::Key_Left, Qt::ShiftModifier);
    input.paste(QSize(50, 50));
    QTest::keyClicks(input.edit, "more");
    QTRY_VERIFY_WITH_TIMEOUT(input.previewShown(1), scaledMs(5000));
    QTRY_COMPARE(input.edit->chip(1)->caption(), QString("a<b"));

    const QString text = input.edit->toPlainText();
    QCOMPARE(text, QString("Hello\n%1\nmore").arg(object));
    const int cursor = input.edit->textCursor().position();
    const QString picture =
        pictureHtml(7, url, QSize(300, 200), "<div class=\"bu-image-comment\">a&lt;b</div>");
    QCOMPARE(bodyOf(input.edit->toCommentHtml()), "<div>Hello</div>" + picture + "<div>more</div>");
    // The input is as it was.
    QCOMPARE(input.edit->toPlainText(), text);
    QCOMPARE(input.edit->textCursor().position(), cursor);
    QVERIFY(input.edit->chip(1)->isVisible());
    QVERIFY(input.edit->document()->isUndoAvailable());

    // Text typed on the object's line is kept, after the picture.
    QTextCursor beside = input.edit->textCursor();
    beside.setPosition(text.indexOf(object) + 1);
    input.edit->setTextCursor(beside);
    QTest::keyClicks(input.edit, "x&y");
    QCOMPARE(bodyOf(input.edit->toCommentHtml()),
             "<div>Hello</div>" + picture + "<div>x&amp;y</div><div>more</div>");
}

void TestCommentUploads::cursorPassesOverObjects()
{
    QVERIFY(scriptSilentUpload());
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "Hello");
    input.paste(QSize(10, 10));
    QTest::keyClicks(input.edit, "more");
    QTRY_VERIFY(input.edit->chip(1)->isVisible());
    QTextCursor cursor = input.edit->textCursor();
    cursor.setPosition(5); // the end of "Hello"
    input.edit->setTextCursor(cursor);
    QTest::keyClick(input.edit, Qt::Key_Right);
    QCOMPARE(input.edit->textCursor().position(), 7); // after the object
    QTest::keyClick(input.edit, Qt::Key_Left);
    QCOMPARE(input.edit->textCursor().position(), 5);
    QTest::keyClick(input.edit, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(input.edit->textCursor().selectionStart(), 5);
    QCOMPARE(input.edit->textCursor().selectionEnd(), 7);
}

// The picture's own close button: the picture leaves, its caption takes its place.
void TestCommentUploads::pictureCloseGivesTheCaptionBack()
{
    QVERIFY(scriptPictureUpload(m_service, 8, QSize(100, 100)));
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "Helloa<b");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(input.edit, Qt::Key_Left, Qt::ShiftModifier);
    input.paste(QSize(50, 50));
    QTRY_VERIFY_WITH_TIMEOUT(input.previewShown(1), scaledMs(5000));
    QTRY_COMPARE(input.edit->chip(1)->caption(), QString("a<b"));
    AttachWidget *chip = input.edit->chip(1);
    emit chip->viewer()->graphics()->closed();
    QCOMPARE(input.edit->toPlainText(), QString("Helloa<b"));
    QVERIFY(chip->isHidden());
    QVERIFY(input.edit->attachments().contains(1)); // undo may bring it back
    QCOMPARE(bodyOf(input.edit->toCommentHtml()), QString("<div>Helloa&lt;b</div>"));
}

void TestCommentUploads::cancellingARunningUpload()
{
    QVERIFY(scriptSilentUpload());
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "keep");
    input.paste(QSize(20, 20));
    QPointer<AttachWidget> chip = input.edit->chip(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), 1, scaledMs(5000));
    QTRY_VERIFY(chip->closeButton()->isVisible());
    QTest::mouseClick(chip->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!chip);
    QVERIFY(input.edit->attachments().isEmpty());
    QCOMPARE(input.edit->toPlainText(), QString("keep\n"));
    QCOMPARE(input.ended.size(), 1);
    QCOMPARE(input.edit->runningUploads(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_service.received("POST", uploadPath).value(0).brokenOff,
                             scaledMs(5000));
}

void TestCommentUploads::cancellingAFinishedUpload()
{
    // The picture never comes: the chip keeps its button after the upload ended.
    StandInService::Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/files/never.png", silent));
    const QString url = m_service.apiBaseUrl() + "/files/never.png";
    QVERIFY(scriptUpload(m_service, uploadedFile(5, url, url, QSize(10, 10))));
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    input.paste(QSize(20, 20));
    QPointer<AttachWidget> chip = input.edit->chip(1);
    QTRY_COMPARE_WITH_TIMEOUT(input.edit->attachments().value(1).id, 5, scaledMs(5000));
    QCOMPARE(chip->progressBar()->value(), 100);
    QTest::mouseClick(chip->closeButton(), Qt::LeftButton);
    QVERIFY(input.edit->attachments().isEmpty());
    QVERIFY(!input.edit->toPlainText().contains(object));
    QTRY_VERIFY(!chip);
    QCOMPARE(input.ended.size(), 1);
}

void TestCommentUploads::uploadErrorRemovesTheObject()
{
    QVERIFY(m_service.script("POST", uploadPath,
                             StandInService::Reply::withJson(500, QJsonObject{{"message", "no"}})));
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "text");
    input.paste(QSize(20, 20));
    QPointer<AttachWidget> chip = input.edit->chip(1);
    QVERIFY(chip);
    QTRY_VERIFY_WITH_TIMEOUT(!chip, scaledMs(5000));
    QVERIFY(input.edit->attachments().isEmpty());
    QCOMPARE(input.edit->toPlainText(), QString("text\n"));
    QVERIFY(!input.edit->document()->isUndoAvailable());
    QCOMPARE(input.ended.size(), 1);
    QVERIFY(QApplication::topLevelWidgets().size() <= 2); // no message box
}

void TestCommentUploads::deleteBackspaceAndUndo()
{
    // The reply comes late enough to arrive while the object is deleted.
    QVERIFY(scriptPictureUpload(m_service, 9, QSize(200, 100), scaledMs(2500)));
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "Hello");
    input.paste(QSize(20, 20));
    AttachWidget *chip = input.edit->chip(1);
    QTRY_VERIFY(chip->isVisible());
    const QPoint place = chip->pos();

    // Delete at the end of the line above removes the object's line.
    input.edit->moveCursor(QTextCursor::Start);
    input.edit->moveCursor(QTextCursor::EndOfLine);
    QTest::keyClick(input.edit, Qt::Key_Delete);
    QCOMPARE(input.edit->toPlainText(), QString("Hello\n"));
    QTRY_VERIFY(chip->isHidden());
    QTest::keyClick(input.edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(input.edit->toPlainText(), QString("Hello\n%1\n").arg(object));
    QTRY_VERIFY(chip->isVisible());

    // Backspace after the object deletes it; its chip hides.
    QTextCursor after = input.edit->textCursor();
    after.setPosition(7);
    input.edit->setTextCursor(after);
    QTest::keyClick(input.edit, Qt::Key_Backspace);
    QCOMPARE(input.edit->toPlainText(), QString("Hello\n\n"));
    QTRY_VERIFY(chip->isHidden());
    QVERIFY(!bodyOf(input.edit->toCommentHtml()).contains("bu-image"));

    // The upload ends meanwhile; undo brings the picture back, into the body as well.
    QTRY_COMPARE_WITH_TIMEOUT(input.edit->attachments().value(1).id, 9, scaledMs(5000));
    QVERIFY(chip->isHidden());
    QTest::keyClick(input.edit, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(chip->isVisible());
    // On its object's line again (its size may have changed with the finished upload).
    const QTextBlock line = input.edit->document()->findBlockByNumber(1);
    const QRectF box = input.edit->document()->documentLayout()->blockBoundingRect(line).translated(
        input.edit->viewport()->pos());
    QTRY_VERIFY(chip->y() >= box.top() && chip->y() < box.bottom());
    QCOMPARE(chip->x(), place.x());
    QVERIFY(bodyOf(input.edit->toCommentHtml()).contains("data-id=\"9\""));
    QTRY_VERIFY_WITH_TIMEOUT(input.previewShown(1), scaledMs(5000));
}

void TestCommentUploads::uploadsRunningCount()
{
    QVERIFY(scriptPictureUpload(m_service, 21, QSize(30, 30)));
    QVERIFY(scriptSilentUpload());
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    input.paste(QSize(10, 10));
    input.paste(QSize(10, 10));
    QCOMPARE(input.started.size(), 2);
    QCOMPARE(input.edit->runningUploads(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(input.edit->runningUploads(), 1, scaledMs(5000));
    QCOMPARE(input.ended.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), 2, scaledMs(5000));
    input.edit->clearAll();
    QCOMPARE(input.edit->runningUploads(), 0);
    QCOMPARE(input.ended.size(), 2);
    QTest::qWait(scaledMs(100));
    QCOMPARE(input.ended.size(), 2);
}

void TestCommentUploads::badUploadReplies()
{
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    // No file in the reply: the attachment goes, as after an error.
    QVERIFY(m_service.script("POST", uploadPath, [] {
        auto r = StandInService::Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray()}});
        r.times = 1;
        return r;
    }()));
    input.paste(QSize(10, 10));
    QPointer<AttachWidget> chip = input.edit->chip(1);
    QTRY_VERIFY_WITH_TIMEOUT(!chip, scaledMs(5000));
    QVERIFY(input.edit->attachments().isEmpty());
    QCOMPARE(MessageCapture::count("the reply names no uploaded file"), 1);

    // Addresses that try to leave their attribute are escaped.
    const QString hostile = m_service.apiBaseUrl() + "/files/h.png?a=\"><script>alert(1)</script>";
    serve(m_service, "h.png", png(QSize(30, 20)));
    QVERIFY(scriptUpload(m_service, uploadedFile(31, hostile, hostile, QSize(30, 20))));
    input.paste(QSize(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(input.edit->attachments().value(2).id, 31, scaledMs(5000));
    const QString body = bodyOf(input.edit->toCommentHtml());
    QVERIFY(!body.contains("<script>"));
    QVERIFY(!body.contains("\"><script"));
    QVERIFY(body.contains("h.png?a=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));
}

// The kind of an uploaded file is the service's word: a file it marks neither as a
// picture nor as a video goes into the body as a file, one it does not name at all goes.
void TestCommentUploads::replyKinds_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("expected"); // "file", "picture" or "" (removed)
    const QString url = m_service.apiBaseUrl() + "/files/k.png";
    const QJsonObject info{
        {"file", QJsonObject{{"url", url}, {"sizes", QJsonObject{{"w", 30}, {"h", 20}}}}}};
    QTest::newRow("no kind") << QJsonObject{{"id", 41}, {"file_name", "shot.png"}, {"info", info}}
                             << "file";
    QTest::newRow("both flags false") << QJsonObject{{"id", 41},
                                                     {"is_image", false},
                                                     {"is_video", false},
                                                     {"mime_type", "application/pdf"},
                                                     {"info", info}}
                                      << "file";
    QTest::newRow("a picture") << uploadedFile(41, url, url, QSize(30, 20)) << "picture";
    QTest::newRow("no id") << QJsonObject{{"is_image", true}, {"info", info}} << "";
    QTest::newRow("no address") << QJsonObject{{"id", 41}, {"is_image", true}} << "";
}

void TestCommentUploads::replyKinds()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, expected);
    serve(m_service, "k.png", png(QSize(30, 20)));
    const QString url = m_service.apiBaseUrl() + "/files/k.png";
    QVERIFY(scriptUpload(m_service, reply));
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "See");
    input.paste(QSize(30, 20));
    QPointer<AttachWidget> chip = input.edit->chip(1);
    QVERIFY(chip);
    QTRY_COMPARE_WITH_TIMEOUT(input.edit->runningUploads(), 0, scaledMs(5000));
    const QString body = bodyOf(input.edit->toCommentHtml());
    if (expected.isEmpty()) {
        QTRY_VERIFY(!chip);
        QVERIFY(input.edit->attachments().isEmpty());
        QCOMPARE(MessageCapture::count("the reply names no uploaded file"), 1);
        QCOMPARE(body, QString("<div>See</div>"));
    } else if (expected == "file") {
        QCOMPARE(body, QString("<div>See</div><div><a href=\"%1\" class=\"bu-file\" "
                               "data-id=\"41\">screenshot_1</a></div>")
                           .arg(url));
    } else {
        QCOMPARE(body, "<div>See</div>" + pictureHtml(41, url, QSize(30, 20), " "));
    }
}

void TestCommentUploads::droppedUrls_data()
{
    const QDir dir(m_dir.path());
    auto file = [&](const QString &name, qint64 size, const QByteArray &bytes = {}) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        if (!bytes.isEmpty())
            f.write(bytes);
        else
            f.resize(size);
        return f.fileName();
    };
    const QString fifo = dir.filePath("fifo.png");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString zero = dir.filePath("x.png");
    QFile::link("/dev/zero", zero);
    const QString dangling = dir.filePath("a.jpg");
    QFile::link(dir.filePath("gone.jpg"), dangling);
    const QString odd = file("q %p \"x\"\ny.png", 0, png(QSize(5, 5)));

    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("chipNames");
    QTest::addColumn<QStringList>("uploadNames");
    QTest::newRow("fifo named x.png") << QList<QUrl>{QUrl::fromLocalFile(fifo)} << ""
                                      << QStringList() << QStringList() << QStringList();
    QTest::newRow("device behind x.png") << QList<QUrl>{QUrl::fromLocalFile(zero)} << ""
                                         << QStringList() << QStringList() << QStringList();
    QTest::newRow("dangling a.jpg") << QList<QUrl>{QUrl::fromLocalFile(dangling)} << ""
                                    << QStringList() << QStringList() << QStringList();
    QTest::newRow("301 MiB video")
        << QList<QUrl>{QUrl::fromLocalFile(file("big.mp4", 301LL * 1024 * 1024))} << ""
        << QStringList() << QStringList() << QStringList();
    const QString pngx = file("a.pngx", 4);
    QTest::newRow("a.pngx goes to the frame")
        << QList<QUrl>{QUrl::fromLocalFile(pngx)} << "" << QStringList{pngx} << QStringList()
        << QStringList();
    QTest::newRow("https picture stays text")
        << QList<QUrl>{QUrl("https://files.example.test/a.png"), QUrl("ftp://h.test/b.jpg")}
        << "https://files.example.test/a.png\nftp://h.test/b.jpg" << QStringList() << QStringList()
        << QStringList();
    QTest::newRow("invalid address") << QList<QUrl>{QUrl("http://[::1")} << "" << QStringList()
                                     << QStringList() << QStringList();
    QTest::newRow("odd name") << QList<QUrl>{QUrl::fromLocalFile(odd)} << QString(object)
                              << QStringList() << QStringList{"q %p \"x\"\ny.png"}
                              << QStringList{"q %p \"x\"\ny.png"};
    const QString capital = file("SHOT.JPG", 0, png(QSize(5, 5)));
    QTest::newRow("capital suffix and a text file")
        << QList<QUrl>{QUrl::fromLocalFile(capital), QUrl::fromLocalFile(file("notes.txt", 3))}
        << QString(object) << QStringList{dir.filePath("notes.txt")} << QStringList{"SHOT.JPG"}
        << QStringList{"SHOT.JPG"};
}

void TestCommentUploads::droppedUrls()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, chipNames);
    QFETCH(QStringList, uploadNames);
    QVERIFY(scriptSilentUpload());
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QSignalSpy videoDropped(input.edit, &CommentTextEdit::videoDropped);
    input.drop(urls);
    QString plain = input.edit->toPlainText().remove('\n');
    QCOMPARE(plain, QString(text).remove('\n'));
    QStringList droppedPaths;
    for (const auto &args : videoDropped)
        droppedPaths << args.at(0).toString();
    QCOMPARE(droppedPaths, dropped);
    QStringList names;
    for (int key : input.edit->attachments().keys()) {
        names << input.edit->attachments().value(key).name;
        QCOMPARE(input.edit->chip(key)->progressBar()->text(), " " + names.last());
    }
    QCOMPARE(names, chipNames);
    if (uploadNames.isEmpty()) {
        QTest::qWait(scaledMs(150));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), uploadNames.size(),
                                  scaledMs(5000));
    }
    QStringList sent;
    for (const auto &r : m_service.received("POST", uploadPath))
        sent << r.parts.value(0).filename;
    QCOMPARE(sent, uploadNames);
    QCOMPARE(MessageCapture::count("URL INVALID"),
             QTest::currentDataTag() == QString("invalid address") ? 1 : 0);
}

TAVO_TEST_MAIN(TestCommentUploads)
#include "tst_commentuploads.moc"
