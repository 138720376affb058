#include "editortestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "comments/attachwidget.h"
#include "editors/baseeditor.h"
#include "editors/commenttextedit.h"
#include "widgets/elidedlabel.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

using namespace EditorTestKit;

namespace {

const QString uploadPath = QStringLiteral("/comments/create-attachments");

// A file of the given size that takes no room on disk.
QString sparseFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return path;
}

QJsonObject plainFile(int id, const QString &url)
{
    return QJsonObject{{"id", id},
                       {"is_image", false},
                       {"is_video", false},
                       {"mime_type", "application/pdf"},
                       {"info", QJsonObject{{"file", QJsonObject{{"url", url}}}}}};
}

QMessageBox *serverErrorBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

struct Editor
{
    QWidget window;
    BaseEditor *editor;
    Editor() : editor(new BaseEditor(&window))
    {
        window.resize(900, 600);
        editor->textEdit()->setMinimumTextHeight(30);
        editor->textEdit()->setMaximumTextHeight(400);
        window.show();
    }
    ~Editor()
    {
        if (QMessageBox *box = serverErrorBox())
            delete box;
    }
};

} // namespace

class TestBaseEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void attachFilesFollowsTheFileRules_data();
    void attachFilesFollowsTheFileRules();
    void uploadHoldsSendUntilItsReply();
    void failedUploadShowsThePlainServerMessage();
    void cancelledUploadEndsOnceAndIgnoresItsLateReply();
    void badUploadReplies_data();
    void badUploadReplies();
    void uploadEndingAfterClearChangesNothing();
    void typingNoticeIsSentAtMostEveryInterval();
    void typingNoticeOfOthers();
    void replyShowsPlainTextAndASecondReplyDropsTheFirst();
    void statusTimeout();

private:
    StandInService m_service;
    QTemporaryDir m_dir;
};

void TestBaseEditor::initTestCase()
{
    const QString error = setUp(m_service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_dir.isValid());
}

void TestBaseEditor::init()
{
    QVERIFY(resetForCase(m_service));
}

void TestBaseEditor::cleanupTestCase()
{
    tearDown(m_service);
}

void TestBaseEditor::attachFilesFollowsTheFileRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("chips");
    QTest::addColumn<QString>("warning");
    QTest::newRow("exactly the limit") << "big.bin" << qint64(314572800) << 1 << QString();
    QTest::newRow("one byte more")
        << "bigger.bin" << qint64(314572801) << 0 << "Skipping attachment file, it's too big:";
    QTest::newRow("document") << "report.pdf" << qint64(10) << 1 << QString();
    QTest::newRow("suffix containing png") << "shot.pngx" << qint64(10) << 1 << QString();
    QTest::newRow("missing") << "" << qint64(-1) << 0 << "Skipping attachment file";
}

void TestBaseEditor::attachFilesFollowsTheFileRules()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(int, chips);
    QFETCH(QString, warning);
    // The upload never answers: only the start of the upload is looked at.
    StandInService::Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("POST", uploadPath, silent));
    const QString path =
        size < 0 ? m_dir.filePath("nothing-here.pdf") : sparseFile(m_dir, name, size);
    QVERIFY(!path.isEmpty());
    Editor e;
    e.editor->attachFiles({path}, false);
    QCOMPARE(e.editor->attachments().size(), chips);
    QCOMPARE(e.editor->uploadsRunning(), chips);
    QCOMPARE(e.editor->sendButton()->isEnabled(), chips == 0);
    QCOMPARE(e.editor->attachmentsArea()->isVisibleTo(&e.window), chips > 0);
    if (!warning.isEmpty())
        QCOMPARE(MessageCapture::count(warning), 1);
    // The service sees the small ones; the 300 MiB body is only started.
    if (chips && size < 1000)
        QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), 1,
                                  scaledMs(10000));
    e.editor->clear();
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QVERIFY(e.editor->sendButton()->isEnabled());
    QVERIFY(e.editor->attachments().isEmpty());
    if (size > 0)
        QFile::remove(path);
}

void TestBaseEditor::uploadHoldsSendUntilItsReply()
{
    QVERIFY(scriptUpload(m_service, plainFile(44, "https://files.example/r.pdf"), scaledMs(500)));
    const QString path = sparseFile(m_dir, "report.pdf", 100);
    Editor e;
    e.editor->attachFiles({path}, true);
    QVERIFY(!e.editor->sendButton()->isEnabled());
    QString html;
    QVERIFY(!e.editor->attachmentHtml(&html));
    QTRY_VERIFY_WITH_TIMEOUT(e.editor->sendButton()->isEnabled(), scaledMs(5000));
    QCOMPARE(e.editor->attachments().value(1).id, 44);
    QVERIFY(e.editor->attachmentHtml(&html));
    QVERIFY2(html.contains("bu-file"), qPrintable(html));
    QVERIFY(!QFile::exists(path)); // removed after its upload, as asked
}

void TestBaseEditor::failedUploadShowsThePlainServerMessage()
{
    QVERIFY(m_service.script(
        "POST", uploadPath,
        StandInService::Reply::withJson(500, QJsonObject{{"message", "<b>Disk</b> full"}})));
    const QString path = sparseFile(m_dir, "report.pdf", 100);
    Editor e;
    e.editor->attachFiles({path}, false);
    QTRY_VERIFY_WITH_TIMEOUT(serverErrorBox(), scaledMs(5000));
    QMessageBox *box = serverErrorBox();
    QCOMPARE(box->windowTitle(), QString("Server error"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY2(box->text().contains("<b>Disk</b> full"), qPrintable(box->text()));
    QVERIFY(e.editor->attachments().isEmpty());
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QVERIFY(e.editor->sendButton()->isEnabled());
    QVERIFY(QFile::exists(path));
}

void TestBaseEditor::cancelledUploadEndsOnceAndIgnoresItsLateReply()
{
    QVERIFY(scriptUpload(m_service, plainFile(45, "https://files.example/a.txt"), scaledMs(800)));
    const QString path = sparseFile(m_dir, "a.txt", 10);
    Editor e;
    e.editor->attachFiles({path}, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), 1, scaledMs(5000));
    QPointer<AttachWidget> chip = e.editor->attachmentsArea()->findChild<AttachWidget *>();
    QVERIFY(chip);
    chip->cancel();
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QVERIFY(e.editor->attachments().isEmpty());
    QVERIFY(e.editor->sendButton()->isEnabled());
    QTest::qWait(scaledMs(1200));
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QVERIFY(e.editor->attachments().isEmpty());
    QVERIFY(!serverErrorBox());
}

void TestBaseEditor::badUploadReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("inHtml");

    const QByteArray hostileUrl = "https://files.example/r.pdf?a=\\\"><script>alert(1)</script>";
    QTest::newRow("no comment_files") << QByteArray("{}") << false << QString();
    QTest::newRow("empty comment_files")
        << QByteArray("{\"comment_files\": []}") << false << QString();
    QTest::newRow("file without id")
        << QByteArray("{\"comment_files\": [{\"info\": {\"file\": {\"url\": \"https://f/x\"}}}]}")
        << false << QString();
    QTest::newRow("file without address")
        << QByteArray("{\"comment_files\": [{\"id\": 44}]}") << false << QString();
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << false << QString();
    QTest::newRow("five megabytes")
        << (QByteArray("{\"pad\": \"") + QByteArray(5 * 1024 * 1024, 'x') +
            "\", \"comment_files\": [{\"id\": 44, \"info\": {\"file\": {\"url\": "
            "\"https://files.example/r.pdf\"}}}]}")
        << true << QString("data-id=\"44\"");
    QTest::newRow("hostile address")
        << (QByteArray("{\"comment_files\": [{\"id\": 45, \"info\": {\"file\": {\"url\": \"") +
            hostileUrl + "\"}}}]}")
        << true << QString("r.pdf?a=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"");
}

void TestBaseEditor::badUploadReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, kept);
    QFETCH(QString, inHtml);
    QVERIFY(m_service.script(
        "POST", uploadPath,
        StandInService::Reply::withBody(200, body, {{"Content-Type", "application/json"}})));
    const QString path = sparseFile(m_dir, "report.pdf", 100);
    Editor e;
    e.editor->attachFiles({path}, false);
    QTRY_COMPARE_WITH_TIMEOUT(e.editor->uploadsRunning(), 0, scaledMs(10000));
    QVERIFY(e.editor->sendButton()->isEnabled());
    QString html;
    // Whatever came back, the draft can be sent: a file the reply does not name goes.
    QVERIFY(e.editor->attachmentHtml(&html));
    QCOMPARE(e.editor->attachments().size(), kept ? 1 : 0);
    QCOMPARE(e.editor->attachmentsArea()->findChildren<AttachWidget *>().size(), kept ? 1 : 0);
    if (kept) {
        QVERIFY2(html.contains(inHtml), qPrintable(html));
        QVERIFY(!html.contains("<script>"));
    } else {
        QVERIFY(html.isEmpty());
    }
    QCOMPARE(MessageCapture::count("the reply names no uploaded file"), kept ? 0 : 1);
    QVERIFY(QFile::exists(path));
}

// The answer of an upload whose draft was thrown away finds nothing to fill.
void TestBaseEditor::uploadEndingAfterClearChangesNothing()
{
    QVERIFY(
        scriptUpload(m_service, plainFile(46, "https://files.example/late.pdf"), scaledMs(500)));
    const QString path = sparseFile(m_dir, "late.pdf", 100);
    Editor e;
    e.editor->attachFiles({path}, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", uploadPath).size(), 1, scaledMs(5000));
    e.editor->clear();
    e.editor->setTicketId(77);
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QTest::keyClicks(e.editor->textEdit(), "kept");
    QTest::qWait(scaledMs(1200));
    QVERIFY(e.editor->attachments().isEmpty());
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QVERIFY(e.editor->attachmentsArea()->findChildren<AttachWidget *>().isEmpty());
    QCOMPARE(e.editor->textEdit()->toPlainText(), QString("kept"));
    QVERIFY(e.editor->sendButton()->isEnabled());
}

void TestBaseEditor::typingNoticeIsSentAtMostEveryInterval()
{
    // Without a socket no event leaves; the clock restarts whether a ticket is set or not.
    Editor e;
    qint64 now = 0;
    int restarts = 0;
    e.editor->setTypingClock([&now] { return now; },
                             [&now, &restarts] {
                                 now = 0;
                                 ++restarts;
                             });
    e.editor->sendUserTyping();
    QCOMPARE(restarts, 0);
    now = 1999;
    e.editor->sendUserTyping();
    QCOMPARE(restarts, 0);
    now = 2000;
    e.editor->sendUserTyping();
    QCOMPARE(restarts, 1);
    e.editor->setTicketId(12);
    now = 2500;
    e.editor->sendUserTyping();
    QCOMPARE(restarts, 2);
}

void TestBaseEditor::typingNoticeOfOthers()
{
    Editor e;
    e.editor->setTicketId(12);
    QSignalSpy typed(e.editor, &BaseEditor::userTyped);
    e.editor->onUserTyping(13, "Other");
    e.editor->onUserTyping(-1, "Negative");
    QVERIFY(e.editor->typingText().isEmpty());
    QCOMPARE(typed.size(), 0);
    e.editor->onUserTyping(12, "<img src=x>Ann");
    QCOMPARE(e.editor->typingText(), QString("<img src=x>Ann typing..."));
    e.editor->onUserTyping(12, QString(5000, 'x'));
    QVERIFY(e.editor->typingText().size() < 200);
    QCOMPARE(typed.size(), 2);
    e.editor->expireTypingText();
    QVERIFY(e.editor->typingText().isEmpty());
    QCOMPARE(typed.size(), 3);
    // A new ticket forgets the notice of the old one.
    e.editor->onUserTyping(12, "Ann");
    e.editor->setTicketId(14);
    QVERIFY(e.editor->typingText().isEmpty());
}

void TestBaseEditor::replyShowsPlainTextAndASecondReplyDropsTheFirst()
{
    StandInService::Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("POST", uploadPath, silent));
    Editor e;
    QSignalSpy mode(e.editor, &BaseEditor::replyMode);
    QSignalSpy finished(e.editor, &BaseEditor::replyModeFinished);
    const QString hostileAuthor = "<img src=\"http://127.0.0.1:1/a.png\">Eve";
    const QString hostileText =
        "<div>Look <img src=\"file:///etc/passwd\"> &amp; <script>x()</script>here</div>";
    e.editor->replyComment(12, 70, "sec-1", hostileAuthor, hostileText);
    QVERIFY(e.editor->isReplyMode());
    QVERIFY(!e.editor->typingRowVisible());
    QCOMPARE(e.editor->replyCommentId(), 70);
    QCOMPARE(e.editor->replySectionUid(), QString("sec-1"));
    QCOMPARE(e.editor->replyAuthorLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(e.editor->replyAuthorLabel()->text(), hostileAuthor);
    QCOMPARE(e.editor->replyTextLabel()->textFormat(), Qt::PlainText);
    QVERIFY2(e.editor->replyTextLabel()->fullText().startsWith("Look"),
             qPrintable(e.editor->replyTextLabel()->fullText()));
    QVERIFY(e.editor->replyTextLabel()->fullText().contains("& "));
    QVERIFY(!e.editor->replyTextLabel()->fullText().contains("<"));
    QCOMPARE(mode.size(), 1);

    QTest::keyClicks(e.editor->textEdit(), "first reply");
    e.editor->attachFiles({sparseFile(m_dir, "r1.pdf", 10)}, false);
    QCOMPARE(e.editor->attachments().size(), 1);

    e.editor->replyComment(12, 71, "sec-2", "Bob", "");
    QCOMPARE(finished.size(), 1);
    QVERIFY(e.editor->isReplyMode());
    QCOMPARE(e.editor->replyCommentId(), 71);
    QVERIFY(e.editor->textEdit()->toPlainText().isEmpty());
    QVERIFY(e.editor->attachments().isEmpty());
    QCOMPARE(e.editor->uploadsRunning(), 0);
    QVERIFY(!e.editor->replyTextLabel()->isVisibleTo(&e.window));

    e.editor->clearReplyComment();
    QVERIFY(!e.editor->isReplyMode());
    QVERIFY(e.editor->typingRowVisible());
    QCOMPARE(e.editor->anchorRow(), -1);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(mode.last().value(0).toBool(), false);
}

void TestBaseEditor::statusTimeout()
{
    Editor e;
    QSignalSpy shown(e.editor, &BaseEditor::statusShowed);
    QSignalSpy cleared(e.editor, &BaseEditor::statusCleared);
    e.editor->showStatus("held", 0);
    QTest::qWait(scaledMs(100));
    QCOMPARE(cleared.size(), 0);
    e.editor->showStatus("timed", 50);
    QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, scaledMs(2000));
    QCOMPARE(shown.size(), 2);
}

TAVO_TEST_MAIN(TestBaseEditor)
#include "tst_baseeditor.moc"
