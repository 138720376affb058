// The real program on the comments page of a ticket without comments, driven with xdotool
// and seen through grabs of its window: after a long ticket scrolled to its end and left
// with Double-Esc, the ticket opened from its row or by the look-up of its number shows
// its header at the list's top and the reply box under it, the same page as when it is
// the first ticket opened.
#include "processrunner.h"
#include "programdriver.h"
#include "programfixture.h"
#include "programhome.h"
#include "standinservice.h"

#include "testmain.h"
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QQueue>
#include <QtTest>

#include <functional>

using Reply = StandInService::Reply;

namespace {

struct TicketRow
{
    int id;
    int number;
    const char *name;
    int comments;
};

// In the list's order: the long ticket's card first, the empty one's second.
const TicketRow kLong{11, 101, "Long", 60};
const TicketRow kEmpty{13, 103, "Empty", 0};

// The project badge beside a ticket's number, in the top bar and in the page's header.
const QRgb kBadgeOrange = qRgb(0xed, 0x87, 0x4f);
// The reply box's Send button.
const QRgb kSendBlue = qRgb(0x38, 0x6a, 0xb3);
// The scroll bar's handle.
const QRgb kThumbGrey = qRgb(0xa0, 0xa0, 0xa0);
// The magnifier that switches the filter row to the keyword box.
const QRgb kMagnifierGrey = qRgb(0x32, 0x32, 0x32);

QJsonObject ticketJson(const TicketRow &t)
{
    return QJsonObject{{"id", t.id},
                       {"id_project", 1},
                       {"number", t.number},
                       {"name", t.name},
                       {"status", "open"},
                       {"is_open", true},
                       {"is_bug", false},
                       {"priority_weight", 24},
                       {"unread_events", 0},
                       {"is_starred", false},
                       {"watchersExclude", QJsonArray()}};
}

QJsonArray commentsOf(const TicketRow &t)
{
    QJsonArray list;
    for (int i = 1; i <= t.comments; ++i)
        list.append(
            QJsonObject{{"id", t.id * 1000 + i},
                        {"id_issue", t.id},
                        {"id_user", 1 + i % 2},
                        {"depth", 1},
                        {"is_read", true},
                        {"is_active", true},
                        {"type", "simple"},
                        {"author_name", "Ada"},
                        {"text", QStringLiteral("<div>comment %1 of a ticket</div>").arg(i)}});
    return list;
}

// Glyph edges may be smoothed a few levels apart from one drawing to the next.
bool apart(QRgb p, QRgb q)
{
    return qAbs(qRed(p) - qRed(q)) > 16 || qAbs(qGreen(p) - qGreen(q)) > 16 ||
           qAbs(qBlue(p) - qBlue(q)) > 16;
}

// The box around the pixels that differ (the whole picture when the sizes differ).
QRect differingBox(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (apart(a.pixel(x, y), b.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The boxes of the 4-connected patches of exactly this colour inside `area`, top first.
QList<QRect> patches(const QImage &img, QRgb colour, const QRect &area)
{
    const QRect in = area.intersected(img.rect());
    QVector<bool> seen(img.width() * img.height());
    QList<QRect> found;
    for (int y = in.top(); y <= in.bottom(); ++y) {
        for (int x = in.left(); x <= in.right(); ++x) {
            if (seen[y * img.width() + x] || img.pixel(x, y) != colour)
                continue;
            QRect box;
            QQueue<QPoint> next;
            next.enqueue(QPoint(x, y));
            seen[y * img.width() + x] = true;
            while (!next.isEmpty()) {
                const QPoint p = next.dequeue();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint &d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!in.contains(q) || seen[q.y() * img.width() + q.x()] ||
                        img.pixel(q) != colour)
                        continue;
                    seen[q.y() * img.width() + q.x()] = true;
                    next.enqueue(q);
                }
            }
            found << box;
        }
    }
    std::sort(found.begin(), found.end(),
              [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    return found;
}

// The ticket pages' area right of the project column and under the top bar, which ends
// in a grey line across it.
QRect listArea(const QImage &img)
{
    const int from = img.width() / 4, to = img.width() * 3 / 4;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb colour = img.pixel(from, y);
        bool line = colour != qRgb(255, 255, 255);
        for (int x = from + 1; line && x < to; ++x)
            line = img.pixel(x, y) == colour;
        if (!line)
            continue;
        int left = from, right = to;
        while (left > 0 && img.pixel(left - 1, y) == colour)
            --left;
        while (right < img.width() - 1 && img.pixel(right + 1, y) == colour)
            ++right;
        return QRect(left, y + 1, right - left + 1, img.height() - y - 1);
    }
    return QRect();
}

// Where a comments page shows its parts, found in a grab of the window.
struct Places
{
    QRect list;
    QRect header; // the project badge at the header's left end
    QRect send;   // the reply box's Send button, at the box's foot
};

Places placesOf(const QImage &img)
{
    Places p;
    p.list = listArea(img);
    if (p.list.isNull())
        return p;
    const QList<QRect> badges = patches(img, kBadgeOrange, p.list);
    if (!badges.isEmpty())
        p.header = badges.first();
    const QList<QRect> buttons = patches(img, kSendBlue, p.list);
    if (!buttons.isEmpty())
        p.send = buttons.first();
    return p;
}

QString describe(const QRect &r)
{
    return r.isNull() ? QStringLiteral("none")
                      : QStringLiteral("(%1,%2 %3x%4)")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
}

} // namespace

class TestEmptyTicketProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headerAndReplyBoxAtTheListsTop_data();
    void headerAndReplyBoxAtTheListsTop();

private:
    // Grabs until two grabs 300 ms apart show the same page, the pointer off the window.
    QImage settledGrab();
    // The first settled grab that differs from `before` (the page the last action left)
    // and passes `shows`.
    QImage nextPage(const QImage &before, const std::function<bool(const QImage &)> &shows);
    // Whether two grabs show the same page: at most the reply box's text cursor, which
    // blinks, differs.
    bool samePage(const QImage &a, const QImage &b) const;
    // Clicks the ticket's card in the ticket list, once the list has settled.
    bool clickCard(const TicketRow &t);
    // The magnifier of the filter row, the number typed into the keyword box and Return.
    bool lookUp(const TicketRow &t);
    // Opens the ticket with its comments served; the settled page.
    QImage open(const TicketRow &t, bool byNumber);
    // Drags the comment list's scroll bar to its top or its bottom; the settled page.
    QImage dragToTheEnd(bool up);
    bool leaveByDoubleEsc();
    QString saved(const QImage &img, const QString &name) const;

    ProgramFixture m_fx;
    ProgramHome *m_home = nullptr;
    QString m_main;
    QImage m_shown;
};

void TestEmptyTicketProgram::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QVERIFY(m_fx.startService());
}

void TestEmptyTicketProgram::init()
{
    QVERIFY(m_fx.resetService());
    const QJsonArray tickets{ticketJson(kLong), ticketJson(kEmpty)};
    QVERIFY(m_fx.service.script("GET", "/issues",
                                Reply::withJson(200, QJsonObject{{"issues", tickets}})));
    QVERIFY(m_fx.service.script("GET", "/issues/view",
                                Reply::withJson(200, QJsonObject{{"issue", ticketJson(kEmpty)}})));
}

void TestEmptyTicketProgram::cleanup()
{
    m_fx.cleanup();
    m_home = nullptr;
    m_main.clear();
    m_shown = QImage();
}

QImage TestEmptyTicketProgram::settledGrab()
{
    const QStringList screen =
        ProgramDriver::xdotool({"getdisplaygeometry"}).split(' ', Qt::SkipEmptyParts);
    if (screen.size() == 2)
        ProgramDriver::xdotool({"mousemove", QString::number(screen.at(0).toInt() - 1),
                                QString::number(screen.at(1).toInt() - 1)});
    QElapsedTimer t;
    t.start();
    QImage last = m_fx.driver.grab(m_main).convertToFormat(QImage::Format_RGB32);
    while (t.elapsed() < scaledMs(10000)) {
        QTest::qWait(300);
        const QImage now = m_fx.driver.grab(m_main).convertToFormat(QImage::Format_RGB32);
        if (!now.isNull() && samePage(now, last))
            return now;
        last = now;
    }
    return QImage();
}

QImage TestEmptyTicketProgram::nextPage(const QImage &before,
                                        const std::function<bool(const QImage &)> &shows)
{
    QElapsedTimer t;
    t.start();
    QImage now;
    while (t.elapsed() < scaledMs(15000)) {
        now = settledGrab();
        if (!now.isNull() && !samePage(now, before) && shows(now))
            return now;
    }
    qWarning("the page did not come: %s", qPrintable(saved(now, "not-come")));
    return QImage();
}

bool TestEmptyTicketProgram::samePage(const QImage &a, const QImage &b) const
{
    const QRect box = differingBox(a, b);
    return box.isNull() || (box.width() <= 2 && box.height() <= ProgramDriver::metric(*m_home, 30));
}

bool TestEmptyTicketProgram::clickCard(const TicketRow &t)
{
    const int cardHeight = ProgramDriver::metric(*m_home, 70);
    QRect card = m_fx.driver.settledFirstCard(m_main, cardHeight);
    if (card.isNull())
        return false;
    if (t.id == kEmpty.id) {
        // The next card below the first.
        const QImage list = m_fx.driver.grab(m_main);
        const int below = card.bottom() + 1;
        const QRect next = ProgramDriver::firstCard(
            list.copy(0, below, list.width(), list.height() - below), cardHeight);
        if (next.isNull())
            return false;
        card = next.translated(0, below);
    }
    ProgramDriver::clickAt(m_main, card.center().x(), card.center().y());
    return true;
}

bool TestEmptyTicketProgram::lookUp(const TicketRow &t)
{
    const int cardHeight = ProgramDriver::metric(*m_home, 70);
    const QRect card = m_fx.driver.settledFirstCard(m_main, cardHeight);
    if (card.isNull())
        return false;
    // The rightmost mark of its grey between the top bar and the first card.
    const QImage list = m_fx.driver.grab(m_main);
    QRect above = listArea(list);
    above.setBottom(card.top() - 1);
    QRect magnifier;
    for (const QRect &r : patches(list, kMagnifierGrey, above))
        if (magnifier.isNull() || r.right() > magnifier.right())
            magnifier = r;
    if (magnifier.isNull())
        return false;
    ProgramDriver::clickAt(m_main, magnifier.center().x(), magnifier.center().y());
    // The keyword box in place of the filters, with the keyboard focus.
    m_shown = nextPage(m_shown, [](const QImage &) { return true; });
    if (m_shown.isNull())
        return false;
    ProgramDriver::type(QString::number(t.number));
    ProgramDriver::key("Return");
    return true;
}

QImage TestEmptyTicketProgram::open(const TicketRow &t, bool byNumber)
{
    if (!m_fx.service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", commentsOf(t)}})))
        return QImage();
    const int asked = m_fx.service.received("GET", "/comments/index").size();
    if (!(byNumber ? lookUp(t) : clickCard(t)))
        return QImage();
    QElapsedTimer waited;
    waited.start();
    while (m_fx.service.received("GET", "/comments/index").size() == asked &&
           waited.elapsed() < scaledMs(10000))
        QTest::qWait(50);
    const QList<StandInService::Received> comments =
        m_fx.service.received("GET", "/comments/index");
    if (comments.size() == asked ||
        comments.last().query.queryItemValue("number") != QString::number(t.number)) {
        qWarning("no comments of ticket %d were asked for", t.number);
        return QImage();
    }
    // The comments page, its reply box at least in sight.
    m_shown = nextPage(m_shown, [](const QImage &img) { return !placesOf(img).send.isNull(); });
    return m_shown;
}

QImage TestEmptyTicketProgram::dragToTheEnd(bool up)
{
    // The comment list's scroll bar runs down the window's right edge.
    QRect bar = listArea(m_shown);
    bar.setLeft(bar.right() + 1 - ProgramDriver::metric(*m_home, 12));
    QRect thumb;
    for (const QRect &r : patches(m_shown, kThumbGrey, bar))
        if (r.height() > thumb.height())
            thumb = r;
    if (bar.isEmpty() || thumb.isNull()) {
        qWarning("no scroll bar: %s", qPrintable(saved(m_shown, "no-scroll-bar")));
        return QImage();
    }
    const QString x = QString::number(thumb.center().x());
    ProgramDriver::xdotool(
        {"mousemove", "--window", m_main, x, QString::number(thumb.center().y())});
    QTest::qWait(100);
    ProgramDriver::xdotool({"mousedown", "1"});
    QTest::qWait(100);
    ProgramDriver::xdotool(
        {"mousemove", "--window", m_main, x, QString::number(up ? bar.top() : bar.bottom())});
    QTest::qWait(100);
    ProgramDriver::xdotool({"mouseup", "1"});
    m_shown = nextPage(m_shown, [](const QImage &) { return true; });
    return m_shown;
}

bool TestEmptyTicketProgram::leaveByDoubleEsc()
{
    const QString left = QStringLiteral("MainForm::onLeaveTicketComments");
    const int before = m_home->log().count(left);
    ProgramDriver::xdotool({"key", "--delay", "100", "Escape", "Escape"});
    // The ticket list, read again on leaving.
    const int cardHeight = ProgramDriver::metric(*m_home, 70);
    m_shown = nextPage(m_shown, [&](const QImage &img) {
        return m_home->log().count(left) == before + 1 &&
               !ProgramDriver::firstCard(img, cardHeight).isNull();
    });
    return !m_shown.isNull();
}

QString TestEmptyTicketProgram::saved(const QImage &img, const QString &name) const
{
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
    const QString path =
        QDir::temp().filePath(QStringLiteral("tavo-emptyticket-%1-%2.png").arg(tag, name));
    img.save(path);
    return path;
}

void TestEmptyTicketProgram::headerAndReplyBoxAtTheListsTop_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::newRow("from its row") << false;
    QTest::newRow("by its number") << true;
}

void TestEmptyTicketProgram::headerAndReplyBoxAtTheListsTop()
{
    QFETCH(bool, byNumber);
    ProgramHome home;
    m_home = &home;
    QProcess *p = m_fx.driver.start(home, m_fx.service);
    m_fx.signIn(home, p);
    m_main = m_fx.driver.windowNamed(p, "Worked today", 15000);
    QVERIFY2(!m_main.isEmpty(), qPrintable(home.logTail()));
    QVERIFY(!m_fx.driver.settledFirstCard(m_main, ProgramDriver::metric(home, 70)).isNull());
    m_shown = settledGrab();

    // The empty ticket opened first: the page every later opening must show.
    const QImage fresh = open(kEmpty, false);
    QVERIFY(!fresh.isNull());
    QVERIFY(leaveByDoubleEsc());

    // The long ticket, opened at its last comment, scrolled to its first and to its end.
    QVERIFY(!open(kLong, false).isNull());
    const QImage atStart = dragToTheEnd(true);
    QVERIFY(!atStart.isNull());
    const QImage atEnd = dragToTheEnd(false);
    QVERIFY(!atEnd.isNull());
    const Places start = placesOf(atStart);
    const Places end = placesOf(atEnd);
    if (start.header.isNull())
        QFAIL(qPrintable("no header over the first comment: " + saved(atStart, "long-start")));
    // At the end the header has gone up with the first comment, the reply box is in sight.
    if (end.header == start.header || end.send.isNull())
        QFAIL(qPrintable("not at the end: " + saved(atEnd, "long-end")));
    QVERIFY(leaveByDoubleEsc());

    const QImage again = open(kEmpty, byNumber);
    QVERIFY(!again.isNull());
    if (byNumber) {
        const QList<StandInService::Received> lookUps =
            m_fx.service.received("GET", "/issues/view");
        QCOMPARE(lookUps.size(), 1);
        QCOMPARE(lookUps.first().query.queryItemValue("number"), QString::number(kEmpty.number));
    }

    QStringList faults;
    // The page is the same as when the ticket was the first one opened.
    if (!samePage(again, fresh))
        faults << QString("the page differs in %1 from the first opening's: %2, %3")
                      .arg(describe(differingBox(again, fresh)), saved(again, "again"),
                           saved(fresh, "first"));
    // Over a list with comments the first one's row puts the header there: without
    // comments it stands at the same place, and the reply box starts right under it, so
    // that its Send button, at the box's foot, lies less than the box's least height
    // below the header.
    const QList<QPair<QString, QImage>> pages{{"first", fresh}, {"again", again}};
    for (const auto &page : pages) {
        const Places at = placesOf(page.second);
        if (at.header != start.header || at.send.top() <= at.header.bottom() ||
            at.send.bottom() - at.header.bottom() >= ProgramDriver::metric(home, 240))
            faults << QString("%1 opening: header %2 (over a list's first comment %3), "
                              "Send %4: %5")
                          .arg(page.first, describe(at.header), describe(start.header),
                               describe(at.send), saved(page.second, page.first));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestEmptyTicketProgram)
#include "tst_emptyticketprogram.moc"
