// A sign-out while a comment's attachments are uploading, in the real main window of
// this process against the stand-in: whatever the service answers later, nothing
// crashes, nothing is shown to the signed-out user and the next session's composer
// starts empty.
#include "api/baseapi.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "appinitjson.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"
#include "mainwindow/loginform.h"
#include "mainwindow/mainwindow.h"
#include "model/entitycollection.h"
#include "settings/options.h"
#include "standinservice.h"
#include "testhome.h"
#include "widgets/clickablelabel.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;
Q_DECLARE_METATYPE(StandInService::Reply)

namespace {

QJsonObject ticketJson(int id, int number)
{
    return QJsonObject{
        {"id", id},         {"id_project", 1},   {"number", number},      {"name", "Ticket"},
        {"status", "open"}, {"is_open", true},   {"priority_weight", 24}, {"is_starred", false},
        {"is_bug", false},  {"unread_events", 0}};
}

QJsonObject comment(int id, int ticketId)
{
    return QJsonObject{{"id", id},
                       {"id_issue", ticketId},
                       {"id_user", 5},
                       {"depth", 1},
                       {"is_read", true},
                       {"is_active", true},
                       {"author_name", "Ada"},
                       {"text", "<div>first</div>"},
                       {"comment_files", QJsonArray()},
                       {"sections", QJsonArray()}};
}

QJsonObject uploadedPicture(int id)
{
    const QJsonObject file{{"url", QString("https://files.example.test/%1.png").arg(id)},
                           {"sizes", QJsonObject{{"w", 120}, {"h", 80}}}};
    return QJsonObject{{"id", id},
                       {"is_image", true},
                       {"is_video", false},
                       {"mime_type", "image/png"},
                       {"file_name", "shot.png"},
                       {"info", QJsonObject{{"file", file}, {"medium", file}}}};
}

// Message boxes and dialogs the user would see.
QStringList shownDialogs()
{
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QDialog *>(w) || qobject_cast<QMessageBox *>(w)))
            out << w->metaObject()->className() + QStringLiteral(": ") + w->windowTitle();
    return out;
}

} // namespace

class TestSignOutUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signOutDuringCommentUploads_data();
    void signOutDuringCommentUploads();

private:
    void signIn();
    CommentEditor *openTicket();

    std::unique_ptr<TestHome> m_home;
    StandInService m_service;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_files;
};

void TestSignOutUpload::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_home = std::make_unique<TestHome>();
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    m_home->pointAt(m_service.apiBaseUrl(), m_service.origin());
    BaseAPI::setDefaultTimeoutInterval(5000);
    QVERIFY(Globals::instance()->initRuntimeDb());
    QImage picture(QSize(120, 80), QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 200));
    QVERIFY(picture.save(m_files.filePath("shot.png")));
    QFile pdf(m_files.filePath("report.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
}

void TestSignOutUpload::init()
{
    QVERIFY(m_service.reset());
    const QJsonArray listed{ticketJson(11, 101), ticketJson(12, 102)};
    QVERIFY(
        m_service.script("GET", "/issues", Reply::withJson(200, QJsonObject{{"issues", listed}})));
    QVERIFY(m_service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", QJsonArray{comment(1, 11)}}})));
    m_window = std::make_unique<MainWindow>();
}

void TestSignOutUpload::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Globals::instance()->options()->token().set(QString());
}

void TestSignOutUpload::cleanupTestCase()
{
    Globals::instance()->closeRuntimeDb();
    Globals::instance()->shutdown();
}

void TestSignOutUpload::signIn()
{
    Globals::instance()->options()->token().set("tok-upload");
    emit m_window->loginForm()->authorized(
        AppInitJson::reply({AppInitJson::company(1, "company-uid-1", "Company 1")}, "owner"));
    QVERIFY(m_window->mainForm());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

CommentEditor *TestSignOutUpload::openTicket()
{
    MainForm *form = m_window->mainForm();
    // The page loads only with the socket up.
    if (!QTest::qWaitFor(
            [] {
                SocketIO *socket = Globals::instance()->socket();
                return socket && socket->isConnected();
            },
            10000))
        return nullptr;
    CommentEditor *editor = form->form()->commentEditor;
    // The first replies may switch the project, which leaves the page: it is opened again.
    const auto opened = [&] {
        return form->form()->ticketsStackedWidget->currentWidget() ==
                   form->form()->ticketCommentsPage &&
               editor->ticketId() == 11;
    };
    for (int attempt = 0; attempt < 10 && !opened(); ++attempt) {
        Globals::instance()->tickets()->setFromJson({ticketJson(11, 101), ticketJson(12, 102)});
        form->onEnterTicketComments(11);
        (void)QTest::qWaitFor(opened, 1500); // the loop checks it again
    }
    QTest::qWait(500);
    if (!opened())
        return nullptr;
    return editor;
}

// Rows: what the service does with the leaving user's uploads (a picture in the text and
// a file beside it), after the sign-out.
void TestSignOutUpload::signOutDuringCommentUploads_data()
{
    QTest::addColumn<Reply>("late");
    const int delay = 900;
    Reply answered =
        Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{uploadedPicture(71)}}});
    Reply refused = Reply::withJson(500, QJsonObject{{"message", "Upload failed on the server"}});
    Reply unauthorised = Reply::withJson(401, QJsonObject{{"message", "Unauthorized"}});
    Reply dropped;
    dropped.destroy = true;
    for (Reply *r : {&answered, &refused, &unauthorised, &dropped}) {
        r->delayMs = delay;
        r->times = 2;
    }
    QTest::newRow("answered") << answered;
    QTest::newRow("refused with 500") << refused;
    QTest::newRow("refused with 401") << unauthorised;
    QTest::newRow("connection dropped") << dropped;
}

void TestSignOutUpload::signOutDuringCommentUploads()
{
    QFETCH(Reply, late);
    signIn();
    CommentEditor *editor = openTicket();
    QVERIFY(editor);
    QVERIFY(m_service.script("POST", "/comments/create-attachments", late));
    editor->attachFiles({m_files.filePath("shot.png"), m_files.filePath("report.pdf")}, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/comments/create-attachments").size(), 2,
                              5000);
    QCOMPARE(editor->uploadsRunning(), 2);

    // The user signs out from the tray menu while both are on their way, the ticket's
    // page still open (leaving it would cancel them first).
    QVERIFY(m_window->mainForm()->form()->ticketsStackedWidget->currentWidget() ==
            m_window->mainForm()->form()->ticketCommentsPage);
    QCOMPARE(editor->uploadsRunning(), 2);
    Globals::instance()->trayActions()->logout()->trigger();
    QTRY_VERIFY(!m_window->isAuthorized());
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->loginForm());
    QVERIFY(!m_window->mainForm());

    // The answers come to a signed-out program: nothing shows, nothing changes.
    QTest::qWait(1800);
    QVERIFY2(shownDialogs().isEmpty(), qPrintable(shownDialogs().join("; ")));
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->loginForm());
    QVERIFY(m_window->isVisible());

    // The next session's composer starts empty and can send.
    QVERIFY(m_service.script(
        "POST", "/comments/create-attachments",
        Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{uploadedPicture(81)}}})));
    signIn();
    CommentEditor *next = openTicket();
    QVERIFY(next);
    QVERIFY(next->attachments().isEmpty());
    QCOMPARE(next->uploadsRunning(), 0);
    QVERIFY(next->textEdit()->toPlainText().trimmed().isEmpty());
    next->attachFiles({m_files.filePath("shot.png")}, false);
    QTRY_COMPARE_WITH_TIMEOUT(next->uploadsRunning(), 0, 5000);
    QTest::qWait(300);
    QVERIFY2(shownDialogs().isEmpty(), qPrintable(shownDialogs().join("; ")));
    QVERIFY(next->sendButton()->isEnabled());
}

TAVO_TEST_MAIN(TestSignOutUpload)
#include "tst_signoutupload.moc"
