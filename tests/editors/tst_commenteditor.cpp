#include "editortestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <memory>

using namespace EditorTestKit;
using Reply = StandInService::Reply;

namespace {

const QString createPath = QStringLiteral("/comments/create");
const QString replyPath = QStringLiteral("/comments/reply");

struct Composer
{
    QWidget window;
    CommentEditor *editor;
    Composer() : editor(new CommentEditor(&window))
    {
        window.resize(900, 700);
        editor->setFixedWidth(800);
        window.show();
        window.activateWindow();
        editor->textEdit()->setFocus();
    }
};

} // namespace

class TestCommentEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sendsTheEscapedCommentOnceAndEmpties();
    void failedSendKeepsTheDraft();
    void replyGoesToTheSection();
    void nothingIsSentWithoutSocketTicketOrText();
    void heightFollowsTheText();

private:
    StandInService m_service;
    QTemporaryDir m_dir;
    std::unique_ptr<SocketIO> m_socket;
};

void TestCommentEditor::initTestCase()
{
    const QString error = setUp(m_service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_dir.isValid());
    m_socket = std::make_unique<SocketIO>();
    m_socket->setServerAddress(m_service.origin());
    m_socket->setCredentialsSource([] {
        return SocketIO::Credentials{QStringLiteral("token"), QStringLiteral("company")};
    });
    Globals::instance()->setSocket(m_socket.get());
    QSignalSpy connected(m_socket.get(), &SocketIO::socketConnected);
    m_socket->connect();
    QTRY_VERIFY_WITH_TIMEOUT(m_socket->isConnected(), scaledMs(5000));
}

void TestCommentEditor::init()
{
    QVERIFY(resetForCase(m_service));
}

void TestCommentEditor::cleanupTestCase()
{
    Globals::instance()->setSocket(nullptr);
    m_socket->disconnect();
    m_socket.reset();
    tearDown(m_service);
}

void TestCommentEditor::sendsTheEscapedCommentOnceAndEmpties()
{
    Reply answer = Reply::withJson(200, QJsonObject{{"comment", QJsonObject{{"id", 901}}}});
    answer.delayMs = scaledMs(600);
    QVERIFY(m_service.script("POST", createPath, answer));
    Composer c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    c.editor->setTicketId(12);
    QSignalSpy fetch(m_socket.get(), &SocketIO::newIssueCommentRequested);
    QTest::keyClicks(c.editor->textEdit(), "Hi & <b>");
    QTest::keyClick(c.editor->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(c.editor->isSending());
    // While the service has not answered: no second comment, no typing lost to clear().
    QTest::keyClick(c.editor->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(c.editor->sendButton(), Qt::LeftButton);
    QTest::keyClicks(c.editor->textEdit(), "more");
    QCOMPARE(c.editor->textEdit()->toPlainText(), QString("Hi & <b>"));

    QTRY_COMPARE_WITH_TIMEOUT(fetch.size(), 1, scaledMs(5000));
    QCOMPARE(fetch.first().value(0).toLongLong(), 901);
    QCOMPARE(fetch.first().value(1).toLongLong(), 12);
    QCOMPARE(fetch.first().value(2).toBool(), true);
    const auto posts = m_service.received("POST", createPath);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().query.queryItemValue("id_issue"), QString("12"));
    const QString text = posts.first().json().value("text").toString();
    QVERIFY2(text.contains("<div>Hi &amp; &lt;b&gt;</div>"), qPrintable(text));
    QVERIFY(c.editor->textEdit()->toPlainText().isEmpty());
    QVERIFY(!c.editor->textEdit()->isReadOnly());
    QTest::qWait(scaledMs(300));
    QCOMPARE(m_service.received("POST", createPath).size(), 1);
}

void TestCommentEditor::failedSendKeepsTheDraft()
{
    QVERIFY(m_service.script("POST", createPath,
                             Reply::withJson(500, QJsonObject{{"message", "down"}})));
    Composer c;
    c.editor->setTicketId(12);
    QSignalSpy status(c.editor, &BaseEditor::statusShowed);
    QTest::keyClicks(c.editor->textEdit(), "keep me");
    QTest::mouseClick(c.editor->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, scaledMs(5000));
    QCOMPARE(status.first().value(0).toString(),
             QString("Network connection failed. Try again later."));
    QCOMPARE(c.editor->textEdit()->toPlainText(), QString("keep me"));
    QVERIFY(!c.editor->isSending());
    QVERIFY(!c.editor->textEdit()->isReadOnly());
}

void TestCommentEditor::replyGoesToTheSection()
{
    QVERIFY(m_service.script("POST", replyPath, Reply::withJson(200, QJsonObject())));
    Composer c;
    c.editor->setTicketId(12);
    QSignalSpy fetch(m_socket.get(), &SocketIO::newIssueCommentRequested);
    c.editor->replyComment(12, 70, "sec-9", "Ann", "<div>original</div>");
    QVERIFY(!c.editor->propertyControlsRow()->isVisibleTo(&c.window));
    QVERIFY(c.editor->replyFrame()->isVisibleTo(&c.window));
    QTest::keyClicks(c.editor->textEdit(), "answer");
    QTest::mouseClick(c.editor->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fetch.size(), 1, scaledMs(5000));
    QCOMPARE(fetch.first().value(0).toLongLong(), 70);
    const auto posts = m_service.received("POST", replyPath);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().query.queryItemValue("id_comment"), QString("70"));
    QCOMPARE(posts.first().query.queryItemValue("uid_section"), QString("sec-9"));
    QVERIFY(!c.editor->isReplyMode());
    QVERIFY(!c.editor->replyFrame()->isVisibleTo(&c.window));
    QVERIFY(c.editor->propertyControlsRow()->isVisibleTo(&c.window));
    QVERIFY(c.editor->textEdit()->toPlainText().isEmpty());
}

void TestCommentEditor::nothingIsSentWithoutSocketTicketOrText()
{
    Composer c;
    QTest::keyClicks(c.editor->textEdit(), "no ticket");
    c.editor->onSend();
    QVERIFY(!c.editor->isSending());
    c.editor->setTicketId(12);
    c.editor->textEdit()->clearAll();
    QTest::keyClicks(c.editor->textEdit(), "   ");
    c.editor->onSend();
    QVERIFY(!c.editor->isSending());
    Globals::instance()->setSocket(nullptr);
    QTest::keyClicks(c.editor->textEdit(), "text");
    c.editor->onSend();
    Globals::instance()->setSocket(m_socket.get());
    QVERIFY(!c.editor->isSending());
    QTest::qWait(scaledMs(200));
    QCOMPARE(m_service.received("POST", createPath).size(), 0);
    QCOMPARE(c.editor->textEdit()->toPlainText(), QString("   text"));
}

void TestCommentEditor::heightFollowsTheText()
{
    Composer c;
    const int m = c.editor->minimumComposerHeight();
    QCOMPARE(c.editor->height(), m);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(c.editor->textEdit(), Qt::Key_Return);
    QCOMPARE(c.editor->height(), m);
    const int before = c.editor->height();
    QTest::keyClick(c.editor->textEdit(), Qt::Key_Return);
    QTest::keyClick(c.editor->textEdit(), Qt::Key_Return);
    QTRY_VERIFY(c.editor->height() > before);
    const int line = (c.editor->height() - before) / 2;
    QVERIFY(line > 5);
    QTest::keyClick(c.editor->textEdit(), Qt::Key_Return);
    QTRY_COMPARE(c.editor->height(), before + 3 * line);
    QCOMPARE(c.editor->textAreaHeight(),
             c.editor->height() - c.editor->propertyControlsRow()->height() - 16);
}

TAVO_TEST_MAIN(TestCommentEditor)
#include "tst_commenteditor.moc"
