// The real program against a slow service whose comment list moves while it is read: a
// ticket of 2,100 comments, read by pages of 1,000, every page after the first answered
// 3 s late; while page 2 is out, another client places a reply under comment 5, so the
// service lists every later comment a place further down and tells of the reply over the
// socket. Once the pages land, the whole list selected and copied from the window holds
// every comment once, in order, and the reply once.
#include "programdriver.h"
#include "programfixture.h"
#include "programhome.h"
#include "standinservice.h"

#include "testmain.h"
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using Reply = StandInService::Reply;

namespace {

const int kTicketId = 11;
const int kTicketNumber = 101;
const int kComments = 2100;
const int kParent = 5;
const int kReply = 5001;
const QString kReplyText = QStringLiteral("the answer placed later");

QJsonObject ticketJson()
{
    return QJsonObject{{"id", kTicketId},
                       {"id_project", 1},
                       {"number", kTicketNumber},
                       {"name", "Moving"},
                       {"status", "open"},
                       {"is_open", true},
                       {"is_bug", false},
                       {"priority_weight", 24},
                       {"unread_events", 0},
                       {"is_starred", false},
                       {"watchersExclude", QJsonArray()}};
}

QJsonObject commentJson(int id, const QString &text, int depth = 1)
{
    return QJsonObject{{"id", id},
                       {"id_issue", kTicketId},
                       {"id_user", 1 + id % 2},
                       {"depth", depth},
                       {"is_read", true},
                       {"is_active", true},
                       {"type", "simple"},
                       {"author_name", "Ada"},
                       {"text", QStringLiteral("<div>%1</div>").arg(text)}};
}

QJsonArray commentList()
{
    QJsonArray list;
    for (int id = 1; id <= kComments; ++id)
        list.append(commentJson(id, QStringLiteral("comment %1").arg(id)));
    return list;
}

// The comment numbers in copied text, in order.
QList<int> numbersIn(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("\\bcomment (\\d+)\\b"));
    QList<int> found;
    auto it = number.globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(1).toInt());
    return found;
}

} // namespace

class TestMovingCommentsProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void replyPlacedWhileThePagesAreOutShowsEachCommentOnce();

private:
    // Selects the whole list with a quick second press in it and copies it with the copy
    // key; the text the clipboard then holds (empty when none came).
    QString copyTheList(const QString &window);

    ProgramFixture m_fx;
};

void TestMovingCommentsProgram::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QVERIFY(m_fx.startService());
}

void TestMovingCommentsProgram::init()
{
    QVERIFY(m_fx.resetService());
    QVERIFY(m_fx.service.script(
        "GET", "/issues", Reply::withJson(200, QJsonObject{{"issues", QJsonArray{ticketJson()}}})));
}

void TestMovingCommentsProgram::cleanup()
{
    m_fx.cleanup();
}

QString TestMovingCommentsProgram::copyTheList(const QString &window)
{
    const QString none = QStringLiteral("nothing copied yet");
    QGuiApplication::clipboard()->setText(none);
    const QImage img = m_fx.driver.grab(window);
    // Inside the comment column, above the reply box at the list's end.
    const QString x = QString::number(img.width() / 2);
    const QString y = QString::number(img.height() / 3);
    ProgramDriver::xdotool({"mousemove", "--window", window, x, y, "click", "1"});
    // The next press counts as a quick second one only after a pause.
    QTest::qWait(500);
    ProgramDriver::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    QTest::qWait(200);
    ProgramDriver::key("ctrl+c");
    QString text;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < scaledMs(5000)) {
        text = QGuiApplication::clipboard()->text();
        if (text != none)
            return text;
        QTest::qWait(100);
    }
    return QString();
}

void TestMovingCommentsProgram::replyPlacedWhileThePagesAreOutShowsEachCommentOnce()
{
    const QJsonArray list = commentList();
    // The first page at once, every later one 3 s late.
    Reply first = Reply::pagedList("comments", list);
    first.times = 1;
    QVERIFY(m_fx.service.script("GET", "/comments/index", first));
    Reply later = Reply::pagedList("comments", list);
    later.delayMs = scaledMs(3000);
    QVERIFY(m_fx.service.script("GET", "/comments/index", later));
    const QJsonObject reply = commentJson(kReply, kReplyText, 2);
    QVERIFY(m_fx.service.script("GET", QStringLiteral("/comments/%1").arg(kReply),
                                Reply::withJson(200, QJsonObject{{"comment", reply}})));

    ProgramHome home;
    QProcess *p = m_fx.driver.start(home, m_fx.service);
    m_fx.signIn(home, p);
    const QString main = m_fx.driver.windowNamed(p, "Worked today", 15000);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_fx.service.received("GET", "/issues").isEmpty(), scaledMs(10000));
    const QRect card = m_fx.driver.settledFirstCard(main, ProgramDriver::metric(home, 70));
    QVERIFY(!card.isNull());
    ProgramDriver::clickAt(main, card.center().x(), card.center().y());

    const auto pagesAsked = [this] {
        QStringList pages;
        for (const auto &r : m_fx.service.received("GET", "/comments/index"))
            pages << r.query.queryItemValue("page");
        return pages;
    };
    // Page 2 is out: the reply goes under comment 5, and the service tells of it.
    QTRY_VERIFY_WITH_TIMEOUT(pagesAsked().contains("2"), scaledMs(10000));
    QCOMPARE(m_fx.service.insertUnder("GET", "/comments/index", kParent, reply), 1);
    QVERIFY(m_fx.service.socketEmit("new_issue_comment",
                                    QJsonObject{{"id_comment", kReply}, {"id_issue", kTicketId}}));
    QTRY_VERIFY_WITH_TIMEOUT(pagesAsked().contains("3"), scaledMs(15000));
    QCOMPARE(m_fx.service.received("GET", QStringLiteral("/comments/%1").arg(kReply)).size(), 1);

    // Copied until two copies agree on a list from the first comment to the last: the
    // pages have landed and every row is made.
    QString copied;
    QList<int> numbers;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < scaledMs(60000)) {
        const QString text = copyTheList(main);
        const QList<int> now = numbersIn(text);
        if (!now.isEmpty() && now == numbers && now.first() == 1 && now.contains(kComments)) {
            copied = text;
            break;
        }
        numbers = now;
        QTest::qWait(500);
    }
    QVERIFY2(!copied.isEmpty(), qPrintable(QStringLiteral("%1 numbers copied, the last %2")
                                               .arg(numbers.size())
                                               .arg(numbers.isEmpty() ? 0 : numbers.last())));
    QStringList twice;
    for (int n = 1; n < numbers.size(); ++n) {
        if (numbers.at(n) <= numbers.at(n - 1))
            twice << QStringLiteral("%1 after %2").arg(numbers.at(n)).arg(numbers.at(n - 1));
    }
    QVERIFY2(twice.isEmpty(), qPrintable("out of order or twice: " + twice.join(", ")));
    QCOMPARE(numbers.size(), kComments);
    QCOMPARE(copied.count(kReplyText), 1);
    QCOMPARE(pagesAsked(), QStringList({"1", "2", "3"}));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_MAIN(TestMovingCommentsProgram)
#include "tst_movingcommentsprogram.moc"
