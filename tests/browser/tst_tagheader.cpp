// The tag chip and the name field of the ticket header on a real main page: xdotool
// clicks and keys on the test X server, requests checked at the stand-in service.
#include "testmain.h"
#include "commentspageworld.h"

#include "api/ticketsapi.h"
#include "browser/mainformui.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "widgets/clickablelabel.h"
#include "widgets/ticketcategorytableview.h"

#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QStandardPaths>

using Reply = StandInService::Reply;

namespace {

const QString html = QStringLiteral("<img src=\"file:///dev/zero\">");

QJsonObject ticketJson(int id, int number, const QString &name, const QString &tag = QString())
{
    return QJsonObject{
        {"id", id},         {"id_project", 1},   {"number", number},      {"name", name},
        {"status", "open"}, {"is_open", true},   {"priority_weight", 24}, {"is_bug", false},
        {"tag1", tag},      {"unread_events", 0}};
}

Reply listReply(const QJsonArray &issues)
{
    return Reply::withJson(200, QJsonObject{{"issues", issues}},
                           {{"X-Pagination-Current-Page", "1"},
                            {"X-Pagination-Page-Count", "1"},
                            {"X-Pagination-Per-Page", "20"},
                            {"X-Pagination-Total-Count", QByteArray::number(issues.size())}});
}

Reply issueReply(const QJsonObject &issue, int delayMs = 0)
{
    Reply reply = Reply::withJson(200, QJsonObject{{"issue", issue}});
    reply.delayMs = delayMs;
    return reply;
}

QJsonObject userJson(const QString &role)
{
    return QJsonObject{{"id", 1}, {"name", "Ann"}, {"email", "ann@tavo.test"}, {"role", role}};
}

bool xdotool(const QStringList &args)
{
    const bool ok = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    QCoreApplication::processEvents();
    return ok;
}

// xdotool's --sync waits for the pointer to move: a pointer already there would wait
// forever, so it first steps one pixel aside.
bool moveTo(const QWidget *widget, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    return xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y() + 1),
                    "mousemove", "--sync", QString::number(global.x()),
                    QString::number(global.y())});
}

bool clickAt(const QWidget *widget, QPoint local)
{
    return moveTo(widget, local) && xdotool({"click", "1"});
}

bool click(const QWidget *widget)
{
    return clickAt(widget, widget->rect().center());
}

bool key(const QString &name)
{
    return xdotool({"key", name});
}

bool type(const QString &text)
{
    return xdotool({"type", "--delay", "15", text});
}

QLabel *markOf(TagLabel *chip, const QString &text)
{
    for (QLabel *label : chip->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class TagHeaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void focusShowsTheTagControls();
    void pickedTagIsSetOnTheTicket();
    void repeatedNamesSetTheTagPicked();
    void chipClickRemovesTheTag();
    void refusedRemovalShowsTheTagAgain();
    void rename_data();
    void rename();
    void renameSentOnce();
    void lateRepliesForALeftTicket();
    void newTagFromTheNameField();
    void completionsFollowTheCategories();
    void nonOwnerCannotEdit();
    void shiftTabFromTheComposer();
    void namesShownLiterally();

private:
    MainFormUi *ui() const { return m_world.form->ui; }
    MainForm *form() const { return m_world.form.get(); }
    bool enter(int ticketId);
    bool loadCategories(const QJsonArray &categories);
    // Selects the whole name and types text over it.
    bool typeIntoName(const QString &text);
    int requestCount(const QByteArray &method, const QString &path)
    {
        return m_world.service.received(method, path).size();
    }

    CommentsPageWorld m_world;
};

void TagHeaderTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    const QString error = m_world.setUp(userJson("owner"), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TagHeaderTest::init()
{
    QVERIFY(m_world.service.reset());
    Globals *g = Globals::instance();
    g->options()->user()->fromJson(userJson("owner"));
    const QJsonArray listed{ticketJson(11, 101, "Fix the login", "ui"),
                            ticketJson(12, 102, "Write docs")};
    g->tickets()->setFromJson(listed);
    QVERIFY(m_world.service.script("GET", "/issues", listReply(listed)));
    // One comment: the list keeps its first row for the header above it.
    const QJsonObject comment{{"id", 500},
                              {"id_user", 2},
                              {"depth", 1},
                              {"is_read", true},
                              {"is_active", true},
                              {"author_name", "Bo"},
                              {"text", "<p>Hi</p>"},
                              {"comment_files", QJsonArray{}},
                              {"sections", QJsonArray{}}};
    QVERIFY(m_world.service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", QJsonArray{comment}}})));
    QVERIFY(m_world.connectSocket());
    form()->m_currentProjectId = 1;
    MessageCapture::clear();
    QVERIFY(xdotool({"mousemove", "1251", "1001", "mousemove", "--sync", "1250", "1000"}));
}

void TagHeaderTest::cleanup()
{
    ui()->ticketNameLabel->popupView()->hide();
    if (form()->m_openedTicketId != -1)
        form()->onLeaveTicketComments();
    QTRY_VERIFY_WITH_TIMEOUT(!form()->m_ticketsApi->isBusy(), 5000);
    // Requests still in flight end before the next case.
    QTest::qWait(100);
}

void TagHeaderTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool TagHeaderTest::enter(int ticketId)
{
    form()->onEnterTicketComments(ticketId);
    if (!QTest::qWaitFor(
            [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
            5000))
        return false;
    if (!QTest::qWaitFor([&] { return ui()->commentsView->model()->rowCount() >= 2; }, 5000))
        return false;
    QTest::qWait(100);
    form()->activateWindow();
    return QTest::qWaitForWindowActive(form());
}

bool TagHeaderTest::loadCategories(const QJsonArray &categories)
{
    if (!m_world.service.script("GET", "/categories",
                                Reply::withJson(200, QJsonObject{{"categories", categories}})))
        return false;
    form()->onUpdateCategory(0);
    return QTest::qWaitFor([&] { return form()->m_categoryIds.size() == categories.size(); }, 5000);
}

bool TagHeaderTest::typeIntoName(const QString &text)
{
    return click(ui()->ticketNameLabel) &&
           QTest::qWaitFor([&] { return ui()->ticketNameLabel->hasFocus(); }) && key("ctrl+a") &&
           type(text);
}

void TagHeaderTest::focusShowsTheTagControls()
{
    QVERIFY(enter(12));
    QVERIFY(ui()->projectLogo->isVisible());
    QVERIFY(!ui()->editTags->isVisible());
    QVERIFY(!ui()->addTag->isVisible());

    QVERIFY(click(ui()->ticketNameLabel));
    QTRY_VERIFY(ui()->editTags->isVisible());
    QVERIFY(!ui()->projectLogo->isVisible());
    QVERIFY(ui()->number->isVisible());
    // No tag yet: a new one can be made.
    QVERIFY(ui()->addTag->isVisible());

    // The hook of the tag management page.
    QVERIFY(click(ui()->editTags));
    QTRY_COMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->manageCategoriesPage);
    QTRY_VERIFY(!ui()->editTags->isVisible());
}

void TagHeaderTest::pickedTagIsSetOnTheTicket()
{
    QVERIFY(loadCategories({QJsonObject{{"id", 7}, {"name", "bug"}, {"cnt_use", 1}},
                            QJsonObject{{"id", 8}, {"name", "build"}, {"cnt_use", 0}}}));
    QVERIFY(enter(12));
    QVERIFY(!ui()->tag->isVisible());
    QVERIFY(m_world.service.script("PUT", "/issues/12",
                                   issueReply(ticketJson(12, 102, "Write docs", "bug"))));
    QVERIFY(typeIntoName("bu"));
    TicketCategoryTableView *popup = ui()->ticketNameLabel->popupView();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(clickAt(popup->viewport(), popup->visualRect(popup->model()->index(0, 0)).center()));

    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/12"), 1, 5000);
    QCOMPARE(m_world.service.received("PUT", "/issues/12").first().json(),
             QJsonObject({{"id", "12"}, {"id_category", 7}}));
    // The model capitalises the tag's first letter.
    QTRY_VERIFY_WITH_TIMEOUT(ui()->tag->isVisible(), 5000);
    QCOMPARE(ui()->tag->text(), QStringLiteral("Bug"));
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Write docs"));
    QVERIFY(ui()->ticketNameLabel->isCompletionBlocked());
    QTest::qWait(TicketNameEditCompleter::clearDelayMs * 3);
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Write docs"));
    QCOMPARE(requestCount("PUT", "/issues/12"), 1);

    // Leaving the field renames nothing.
    QVERIFY(click(ui()->commentsView->viewport()));
    QTest::qWait(200);
    QCOMPARE(requestCount("PUT", "/issues/12"), 1);
}

void TagHeaderTest::repeatedNamesSetTheTagPicked()
{
    QVERIFY(loadCategories({QJsonObject{{"id", 30}, {"name", "dup"}},
                            QJsonObject{{"id", 31}, {"name", "dual"}},
                            QJsonObject{{"id", 32}, {"name", "dup"}}}));
    QVERIFY(enter(12));
    QVERIFY(m_world.service.script("PUT", "/issues/12",
                                   issueReply(ticketJson(12, 102, "Write docs", "dup"))));
    QVERIFY(typeIntoName("du"));
    TicketCategoryTableView *popup = ui()->ticketNameLabel->popupView();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(clickAt(popup->viewport(), popup->visualRect(popup->model()->index(2, 0)).center()));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/12"), 1, 5000);
    QCOMPARE(m_world.service.received("PUT", "/issues/12").first().json(),
             QJsonObject({{"id", "12"}, {"id_category", 32}}));
}

void TagHeaderTest::chipClickRemovesTheTag()
{
    QVERIFY(enter(11));
    QVERIFY(ui()->tag->isVisible());
    QVERIFY(ui()->ticketNameLabel->isCompletionBlocked());
    Reply reply = issueReply(ticketJson(11, 101, "Fix the login"), 200);
    QVERIFY(m_world.service.script("PUT", "/issues/11", reply));
    QVERIFY(click(ui()->tag));
    QTRY_VERIFY(!ui()->tag->isVisible());
    // The chip went: the completer offers tags again.
    QVERIFY(!ui()->ticketNameLabel->isCompletionBlocked());
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/11"), 1, 5000);
    QCOMPARE(m_world.service.received("PUT", "/issues/11").first().json(),
             QJsonObject({{"id", "11"}, {"id_category", 0}}));
    QTRY_COMPARE_WITH_TIMEOUT(Globals::instance()->ticketById(11)->tag1(), QString(), 5000);
    QTest::qWait(100);
    QVERIFY(!ui()->tag->isVisible());
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Fix the login"));
}

void TagHeaderTest::refusedRemovalShowsTheTagAgain()
{
    QVERIFY(enter(11));
    QVERIFY(m_world.service.script("PUT", "/issues/11", Reply::withJson(500, QJsonObject{})));
    QVERIFY(click(ui()->tag));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/11"), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ui()->tag->isVisible(), 5000);
    QCOMPARE(ui()->tag->text(), QStringLiteral("Ui"));
    QVERIFY(ui()->ticketNameLabel->isCompletionBlocked());
}

void TagHeaderTest::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sent"); // empty: nothing goes out
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("new name") << "New name" << 200 << "New name"
                              << "New name";
    QTest::newRow("blanks around") << "  New   name " << 200 << "New name"
                                   << "New name";
    QTest::newRow("blanks only") << "   " << 200 << ""
                                 << "   ";
    QTest::newRow("same name, other case") << "WRITE DOCS" << 200 << ""
                                           << "WRITE DOCS";
    QTest::newRow("refused") << "New name" << 500 << "New name"
                             << "Write docs";
    QTest::newRow("html") << html << 200 << html << html;
}

void TagHeaderTest::rename()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QString, sent);
    QFETCH(QString, shownAfter);
    QVERIFY(enter(12));
    Reply reply = status == 200 ? issueReply(ticketJson(12, 102, sent), 300)
                                : Reply::withJson(status, QJsonObject{});
    if (status != 200)
        reply.delayMs = 300;
    QVERIFY(m_world.service.script("PUT", "/issues/12", reply));
    QVERIFY(typeIntoName(typed));
    QTRY_COMPARE(ui()->ticketNameLabel->text(), typed);
    QVERIFY(key("Return"));
    if (sent.isEmpty()) {
        QTest::qWait(300);
        QCOMPARE(requestCount("PUT", "/issues/12"), 0);
        QCOMPARE(ui()->ticketNameLabel->text(), shownAfter);
        return;
    }
    // The stored name shows until the service answers.
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Write docs"));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/12"), 1, 5000);
    QCOMPARE(m_world.service.received("PUT", "/issues/12").first().json(),
             QJsonObject({{"id", "12"}, {"name", sent}}));
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Write docs"));
    QTRY_COMPARE_WITH_TIMEOUT(ui()->ticketNameLabel->text(), shownAfter, 5000);
    QTest::qWait(200);
    QCOMPARE(ui()->ticketNameLabel->text(), shownAfter);
    QCOMPARE(requestCount("PUT", "/issues/12"), 1);
}

void TagHeaderTest::renameSentOnce()
{
    QVERIFY(enter(12));
    QVERIFY(
        m_world.service.script("PUT", "/issues/12", issueReply(ticketJson(12, 102, "Once"), 300)));
    QVERIFY(typeIntoName("Once"));
    QTRY_COMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Once"));
    // Return, then the focus leaves: editing finishes twice.
    QVERIFY(key("Return"));
    QVERIFY(click(ui()->commentsView->viewport()));
    emit ui()->ticketNameLabel->editingFinished();
    QTRY_COMPARE_WITH_TIMEOUT(ui()->ticketNameLabel->text(), QStringLiteral("Once"), 5000);
    QTest::qWait(200);
    QCOMPARE(requestCount("PUT", "/issues/12"), 1);
}

void TagHeaderTest::lateRepliesForALeftTicket()
{
    QVERIFY(loadCategories({QJsonObject{{"id", 7}, {"name", "bug"}}}));
    QVERIFY(enter(12));
    QVERIFY(m_world.service.script("PUT", "/issues/12",
                                   issueReply(ticketJson(12, 102, "Renamed", "bug"), 500)));
    QVERIFY(typeIntoName("Renamed"));
    QVERIFY(key("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/12"), 1, 5000);
    // Another ticket opens before the answer.
    QVERIFY(enter(11));
    QTest::qWait(800);
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Fix the login"));
    QCOMPARE(ui()->tag->text(), QStringLiteral("Ui"));
    QCOMPARE(ui()->number->text(), QStringLiteral("101"));
}

void TagHeaderTest::newTagFromTheNameField()
{
    QVERIFY(loadCategories({QJsonObject{{"id", 7}, {"name", "bug"}}}));
    QVERIFY(enter(12));
    // After the creation the service lists the new tag too.
    QVERIFY(m_world.service.script(
        "GET", "/categories",
        Reply::withJson(
            200,
            QJsonObject{{"categories", QJsonArray{QJsonObject{{"id", 7}, {"name", "bug"}},
                                                  QJsonObject{{"id", 70}, {"name", "docs"}}}}})));
    QVERIFY(m_world.service.script("PUT", "/issues/12",
                                   issueReply(ticketJson(12, 102, "Write docs", "docs"))));
    QVERIFY(typeIntoName("docs"));
    QTRY_VERIFY(ui()->addTag->isVisible());
    QVERIFY(click(ui()->addTag));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("POST", "/categories"), 1, 5000);
    const QJsonObject created = m_world.service.received("POST", "/categories").first().json();
    QCOMPARE(created.value("id_project").toInt(), 1);
    QCOMPARE(created.value("name").toString(), QStringLiteral("docs"));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/12"), 1, 5000);
    QCOMPARE(m_world.service.received("PUT", "/issues/12").first().json(),
             QJsonObject({{"id", "12"}, {"id_category", 70}}));
    QTRY_VERIFY_WITH_TIMEOUT(ui()->tag->isVisible(), 5000);
    QCOMPARE(ui()->tag->text(), QStringLiteral("Docs"));
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Write docs"));
    QTRY_COMPARE_WITH_TIMEOUT(ui()->ticketNameLabel->completions(), QStringList({"bug", "docs"}),
                              5000);
    // The typed text named the tag: leaving the field renames nothing.
    QVERIFY(click(ui()->commentsView->viewport()));
    QTest::qWait(200);
    QCOMPARE(requestCount("PUT", "/issues/12"), 1);
}

void TagHeaderTest::completionsFollowTheCategories()
{
    QStringList names;
    QJsonArray many;
    for (int i = 0; i < 10000; ++i) {
        names << QStringLiteral("tag%1").arg(i);
        many.append(QJsonObject{{"id", 1000 + i}, {"name", names.last()}});
    }
    QVERIFY(loadCategories(many));
    QCOMPARE(ui()->ticketNameLabel->completions(), names);
    QVERIFY(enter(12));
    QVERIFY(typeIntoName("ta"));
    TicketCategoryTableView *popup = ui()->ticketNameLabel->popupView();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->model()->rowCount(), 5);
    QCOMPARE(popup->model()->columnCount(), 3);
    QCOMPARE(popup->model()->index(4, 2).data().toString(), QStringLiteral("tag14"));
}

void TagHeaderTest::nonOwnerCannotEdit()
{
    Globals::instance()->options()->user()->fromJson(userJson("member"));
    QVERIFY(enter(11));
    QVERIFY(ui()->ticketNameLabel->isReadOnly());
    QVERIFY(!ui()->tag->isEnabled());
    QLabel *remove = markOf(ui()->tag, QStringLiteral(" \u00d7 "));
    QVERIFY(remove);
    QVERIFY(moveTo(ui()->tag, ui()->tag->rect().center()));
    QTest::qWait(100);
    QVERIFY(!remove->isVisible());
    QVERIFY(xdotool({"click", "1"}));
    QTest::qWait(300);
    QVERIFY(ui()->tag->isVisible());
    QCOMPARE(requestCount("PUT", "/issues/11"), 0);

    // Clicks into the read-only name open no tag controls.
    QVERIFY(click(ui()->ticketNameLabel));
    QTest::qWait(100);
    QVERIFY(!ui()->editTags->isVisible());
    QVERIFY(!ui()->ticketNameLabel->isPopupVisible());
}

void TagHeaderTest::shiftTabFromTheComposer()
{
    for (const QString role : {"member", "owner"}) {
        Globals::instance()->options()->user()->fromJson(userJson(role));
        QVERIFY(enter(12));
        CommentTextEdit *input = ui()->commentEditor->textEdit();
        QVERIFY(click(input));
        QTRY_VERIFY(input->hasFocus());
        QVERIFY(key("shift+Tab"));
        if (role == "owner") {
            QTRY_VERIFY(ui()->ticketNameLabel->hasFocus());
            QVERIFY(ui()->editTags->isVisible());
        } else {
            QTest::qWait(200);
            QVERIFY2(input->hasFocus(), qPrintable(role));
        }
        form()->onLeaveTicketComments();
        QTRY_VERIFY_WITH_TIMEOUT(!form()->m_ticketsApi->isBusy(), 5000);
    }
}

void TagHeaderTest::namesShownLiterally()
{
    Globals::instance()->tickets()->setFromJson(
        QJsonArray{ticketJson(13, 103, html, html), ticketJson(14, 104, "\u05D1\u05D0\u05D2", "")});
    QVERIFY(loadCategories(
        {QJsonObject{{"id", 9}, {"name", html}}, QJsonObject{{"id", 10}, {"name", "+-&#^>"}}}));
    QVERIFY(enter(13));
    QCOMPARE(ui()->ticketNameLabel->text(), html);
    QCOMPARE(ui()->tag->text(), html);
    QVERIFY(!ui()->tag->grab().isNull());
    QVERIFY(enter(14));
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("\u05D1\u05D0\u05D2"));
    QVERIFY(m_world.service.script("PUT", "/issues/14",
                                   issueReply(ticketJson(14, 104, "x", "+-&#^>"))));
    QVERIFY(typeIntoName("+-"));
    TicketCategoryTableView *popup = ui()->ticketNameLabel->popupView();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->model()->index(0, 0).data().toString(), QStringLiteral("+-&#^>"));
    QVERIFY(key("Down"));
    QVERIFY(key("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/14"), 1, 5000);
    QCOMPARE(m_world.service.received("PUT", "/issues/14").first().json(),
             QJsonObject({{"id", "14"}, {"id_category", 10}}));
    QTRY_COMPARE_WITH_TIMEOUT(ui()->tag->text(), QStringLiteral("+-&#^>"), 5000);
    // A tag named like the old sentinel does not free the blocked completer.
    ui()->ticketNameLabel->clear();
    QVERIFY(click(ui()->ticketNameLabel));
    QVERIFY(type("+-&#^>"));
    QTest::qWait(200);
    QVERIFY(!ui()->ticketNameLabel->isPopupVisible());
}

TAVO_TEST_MAIN(TagHeaderTest)
#include "tst_tagheader.moc"
