// The real program in the demo world, driven like a user: the requests a sign-in sends
// and its socket, company switches through the company menu, and the ticket page's
// Double-Esc at every visit and with the focus in the comment list.
#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QtTest>
#include "testmain.h"

#include <algorithm>

namespace {

const QString kStudio = QStringLiteral("demo-studio");
const QString kNorthwind = QStringLiteral("northwind-partners");
// The company menu's button is the only thing in the left column drawn in this blue (the
// new-ticket form's Create button shares it, far to the right).
const QRgb kCompanyIconBlue = qRgb(0x38, 0x6a, 0xb3);
// The service requests of one company switch, pictures aside: 19 here, up to 22 on two
// busy cores (whether the new socket is up before the app-init reply varies).
const int kMaxSwitchRequests = 24;

// The main page's queries, answered late enough that every later ask of an equal query
// during a sign-in or a company switch comes while the first one is in flight.
const QList<QPair<QString, int>> kLatePaths{{"/projects", 1500},
                                            {"/issues", 2000},
                                            {"/timers/issues-stats", 2000},
                                            {"/timers/aggregate", 2500},
                                            {"/users/by-project", 2500},
                                            {"/events/counts-by-project-unread", 2500}};

// Requests that ask the same of the same company have the same key.
QString queryKey(const StandInService::Received &r)
{
    QList<QPair<QString, QString>> items = r.queryItems;
    std::sort(items.begin(), items.end());
    QStringList parts;
    for (const auto &item : items)
        parts << item.first + '=' + item.second;
    return QString::fromLatin1(r.method) + ' ' + r.apiPath + '?' + parts.join('&') + " @" +
           QString::fromUtf8(r.header("client-company"));
}

// The queries sent more than once, with their count.
QStringList repeatedQueries(const QList<StandInService::Received> &requests)
{
    QMap<QString, int> counts;
    for (const auto &r : requests)
        ++counts[queryKey(r)];
    QStringList out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > 1)
            out << QString("%1 x%2").arg(it.key()).arg(it.value());
    return out;
}

// The ids the page made current, in order, from the program's log lines.
QStringList loggedIds(const QString &log, const QString &line)
{
    QStringList ids;
    for (const QString &l : log.split('\n')) {
        const int at = l.indexOf(line);
        if (at >= 0)
            ids << l.mid(at + line.size()).trimmed();
    }
    return ids;
}

QStringList projectsMadeCurrent(const QString &log)
{
    return loggedIds(log, "MainForm::setCurrentProjectInGui, setting current project id = ");
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class TestMainPageCompany : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInRequestsAndSocket();
    void doubleEscAtEveryVisitAndFromTheCommentList();
    // A→B→A through the company menu: the socket follows, the shown company's events
    // arrive, and a switch sends a bounded number of requests.
    void companySwitchMovesTheSocket();
    // With the service slow to answer, a sign-in and a company switch ask each query
    // once: an equal query in flight is not sent again.
    void equalQueriesInFlightAreAskedOnce();
    // A→B→A before B's answers arrive: the page ends on A, B's late answers change nothing.
    void fastSwitchBackEndsOnTheFirstCompany();
    // With the service slow to answer, a switch asks nothing of the company it leaves:
    // no list of its project at the click, no totals of its task under the new header.
    void switchAsksNothingOfTheCompanyLeft();

private:
    QString signIn(ProgramHome &home, QProcess *p);
    // Waits until no request has arrived for `quietMs`; the number received by then.
    int settle(int quietMs = 1500, int timeoutMs = 20000);
    int count(const QString &apiPath) { return m_service.received("GET", apiPath).size(); }
    // "uid" for an open socket connection, "uid closed" for a closed one, in order.
    QStringList connections();
    // Chooses entry `wanted` of the company menu, where entry `marked` is the company shown.
    bool pickCompany(QProcess *p, const QString &main, int marked, int wanted);
    static QString requestSummary(const QList<StandInService::Received> &requests);
    // The company id of a uid, from the page's log of its switches.
    static QString companyIdOf(ProgramHome &home, const QString &uid);
    // The projects made current since the page last moved to company `id`.
    static QStringList currentProjectsSinceBackOn(ProgramHome &home, const QString &id);
    // The API requests received from index `from` on.
    QList<StandInService::Received> apiRequestsFrom(int from);

    StandInService m_service;
    ProgramDriver m_driver;
};

void TestMainPageCompany::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestMainPageCompany::init()
{
    QVERIFY(m_service.reset());
    m_service.control("POST", "/__control/socket/reset", QJsonObject{});
}

void TestMainPageCompany::cleanup()
{
    m_driver.killAll();
}

QString TestMainPageCompany::signIn(ProgramHome &home, QProcess *p)
{
    Q_UNUSED(home)
    const QString signInWindow = m_driver.windowOf(p);
    if (signInWindow.isEmpty())
        return QString();
    ProgramDriver::signInAsDemo(signInWindow);
    return m_driver.windowNamed(p, "Worked today", 15000);
}

int TestMainPageCompany::settle(int quietMs, int timeoutMs)
{
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    int seen = m_service.received().size();
    while (total.elapsed() < timeoutMs) {
        QTest::qWait(100);
        const int now = m_service.received().size();
        if (now != seen) {
            seen = now;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            break;
        }
    }
    return seen;
}

QStringList TestMainPageCompany::connections()
{
    QStringList out;
    for (const QJsonValue &v : m_service.socketLog().value("connections").toArray()) {
        const QJsonObject c = v.toObject();
        out << c.value("uid").toString() +
                   (c.value("disconnectedAt").isNull() ? QString() : QString(" closed"));
    }
    return out;
}

void TestMainPageCompany::signInRequestsAndSocket()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(home, p);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    const int signInAll = settle();
    const int signInAggregates = count("/timers/aggregate");
    const int signInStats = count("/timers/issues-stats");
    qInfo().noquote() << QString("sign-in: %1 requests, %2 aggregates, %3 issues-stats")
                             .arg(signInAll)
                             .arg(signInAggregates)
                             .arg(signInStats);
    qInfo().noquote() << "sign-in requests:" << requestSummary(apiRequestsFrom(0));
    QVERIFY2(signInAggregates <= 2, qPrintable(QString::number(signInAggregates)));
    // The users list the sign-in loaded also stands for the socket's first connection.
    const QStringList usersAgain =
        repeatedQueries(apiRequestsFrom(0)).filter(QRegularExpression("^GET /users/by-project\\?"));
    QVERIFY2(usersAgain.isEmpty(), qPrintable(usersAgain.join("; ")));
    // Signed in: one connection, for the company shown.
    QTRY_COMPARE_WITH_TIMEOUT(connections().filter(" closed").size() + 1, connections().size(),
                              5000);
    QCOMPARE(connections().last(), kStudio);
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestMainPageCompany::doubleEscAtEveryVisitAndFromTheCommentList()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(home, p);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    const int cardHeight = ProgramDriver::metric(home, 70);
    QRect card;
    settle(800);
    QVERIFY(!(card = m_driver.settledFirstCard(main, cardHeight)).isNull());

    auto enter = [&] {
        const int asked = count("/comments/index");
        ProgramDriver::clickAt(main, card.center().x(), card.center().y());
        QTRY_COMPARE_WITH_TIMEOUT(count("/comments/index"), asked + 1, 5000);
        // The ticket's card gives way to the comment list's card.
        QTRY_VERIFY_WITH_TIMEOUT(ProgramDriver::firstCard(m_driver.grab(main), cardHeight) != card,
                                 5000);
        QTest::qWait(300);
    };
    auto listShows = [&] {
        return ProgramDriver::firstCard(m_driver.grab(main), cardHeight) == card;
    };

    for (int visit = 1; visit <= 2; ++visit) {
        enter();
        if (QTest::currentTestFailed())
            return;
        // One Escape: the hint shows and goes again; the page stays.
        const QImage before = m_driver.grab(main);
        ProgramDriver::key("Escape");
        // The hint shows for 750 ms: grab until it does, a busy machine draws late.
        QElapsedTimer shown;
        shown.start();
        int hinted = 0;
        while (hinted <= 200 && shown.elapsed() < 700)
            hinted = differingPixels(before, m_driver.grab(main));
        QVERIFY2(hinted > 200, qPrintable(QString("visit %1").arg(visit)));
        QTest::qWait(1200);
        QVERIFY(!listShows());
        QVERIFY2(differingPixels(before, m_driver.grab(main)) < 200,
                 qPrintable(QString("visit %1: the hint stays").arg(visit)));
        // Two: back to the list.
        ProgramDriver::xdotool({"key", "--delay", "100", "Escape", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(listShows(), 5000);
        settle(800);
    }

    // With the focus in the comment list (a click into it), the same keys work.
    enter();
    const QImage page = m_driver.grab(main);
    ProgramDriver::clickAt(main, page.width() / 2, page.height() / 2);
    QTest::qWait(300);
    ProgramDriver::xdotool({"key", "--delay", "100", "Escape", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(listShows(), 5000);
    QVERIFY(ProgramDriver::quit(home, p));
}

bool TestMainPageCompany::pickCompany(QProcess *p, const QString &main, int marked, int wanted)
{
    const QImage window = m_driver.grab(main);
    const QRect icon = ProgramDriver::colourBounds(
        window.copy(0, 0, window.width() / 4, window.height()), kCompanyIconBlue);
    if (icon.isNull())
        return false;
    const QStringList known = m_driver.windowsOf(p);
    ProgramDriver::clickAt(main, icon.center().x(), icon.center().y());
    const QString menu = m_driver.newWindowOf(p, known);
    if (menu.isEmpty())
        return false;
    // The menu is shown before it is painted: wait for the current choice's highlight.
    QRect entry;
    QElapsedTimer t;
    t.start();
    while (entry.isNull() && t.elapsed() < scaledMs(5000))
        entry = ProgramDriver::menuEntry(m_driver.grab(menu), marked, wanted);
    if (entry.isNull())
        return false;
    ProgramDriver::clickAt(menu, entry.center().x(), entry.center().y());
    // The menu closes with the choice.
    while (m_driver.windowsOf(p).contains(menu) && t.elapsed() < scaledMs(10000))
        QTest::qWait(50);
    return !m_driver.windowsOf(p).contains(menu);
}

QString TestMainPageCompany::requestSummary(const QList<StandInService::Received> &requests)
{
    QMap<QString, int> counts;
    for (const auto &r : requests)
        ++counts[QString::fromLatin1(r.method) + ' ' + r.apiPath];
    QStringList out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << QString("%1 x%2").arg(it.key()).arg(it.value());
    return out.join(", ");
}

void TestMainPageCompany::companySwitchMovesTheSocket()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(home, p);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    settle();
    // This program's connection is the newest; earlier programs' closed before it.
    QTRY_VERIFY_WITH_TIMEOUT(connections().size() > 0 && connections().last() == kStudio, 5000);
    const int first = connections().size() - 1;
    auto ours = [&] { return connections().mid(first); };

    struct Step
    {
        int marked, wanted;
        QStringList connections;
    };
    const QList<Step> steps{{0, 1, {kStudio + " closed", kNorthwind}},
                            {1, 0, {kStudio + " closed", kNorthwind + " closed", kStudio}}};
    for (const Step &step : steps) {
        const int asked = m_service.received().size();
        QVERIFY2(pickCompany(p, main, step.marked, step.wanted), qPrintable(home.logTail()));
        QTRY_COMPARE_WITH_TIMEOUT(ours().join(", "), step.connections.join(", "), 10000);
        settle();
        QList<StandInService::Received> sent;
        for (const auto &r : m_service.received().mid(asked))
            if (r.path.startsWith(StandInService::apiPrefix()))
                sent << r;
        const QString summary = QString("switch to %1: %2 requests: %3")
                                    .arg(step.connections.last())
                                    .arg(sent.size())
                                    .arg(requestSummary(sent));
        qInfo().noquote() << summary;
        qInfo().noquote() << "asked more than once:" << repeatedQueries(sent).join("; ");
        QVERIFY2(sent.size() <= kMaxSwitchRequests, qPrintable(summary));
        if (step.wanted == 1) {
            // The shown company's events reach the page: it asks for that company's projects.
            const int projects = count("/projects");
            QVERIFY(m_service.socketEmit("project_changed", QJsonObject{}, kNorthwind));
            QTRY_COMPARE_WITH_TIMEOUT(count("/projects"), projects + 1, 5000);
            QCOMPARE(m_service.received("GET", "/projects").last().header("client-company"),
                     kNorthwind.toUtf8());
            settle();
        }
    }
    QVERIFY(ProgramDriver::quit(home, p));
}

QList<StandInService::Received> TestMainPageCompany::apiRequestsFrom(int from)
{
    QList<StandInService::Received> out;
    for (const auto &r : m_service.received().mid(from))
        if (r.path.startsWith(StandInService::apiPrefix()))
            out << r;
    return out;
}

void TestMainPageCompany::equalQueriesInFlightAreAskedOnce()
{
    for (const auto &late : kLatePaths)
        QVERIFY(m_service.script("GET", late.first, StandInService::Reply::late(late.second)));
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(home, p);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    settle(3500, 40000);
    const QList<StandInService::Received> signInRequests = apiRequestsFrom(0);
    const int switchFrom = m_service.received().size();
    QVERIFY2(pickCompany(p, main, 0, 1), qPrintable(home.logTail()));
    settle(3500, 40000);
    const QList<StandInService::Received> switchRequests = apiRequestsFrom(switchFrom);

    // The most each path may be asked: different queries (the first list of "All
    // projects" then the picked project's, a task's totals with and without bugs) each
    // once; the task left is not totalled under the new company.
    struct Window
    {
        QString name;
        QList<StandInService::Received> requests;
        QMap<QString, int> most;
    };
    const QList<Window> windows{{"sign-in",
                                 signInRequests,
                                 {{"/timers/aggregate", 1},
                                  {"/issues", 2},
                                  {"/timers/issues-stats", 2},
                                  {"/users/by-project", 1},
                                  {"/events/counts-by-project-unread", 1},
                                  {"/projects", 1}}},
                                {"company switch",
                                 switchRequests,
                                 {{"/timers/aggregate", 1},
                                  {"/issues", 2},
                                  {"/timers/issues-stats", 2},
                                  {"/users/by-project", 1},
                                  {"/events/counts-by-project-unread", 1},
                                  {"/projects", 1},
                                  {"/auth/init", 1}}}};
    QStringList faults;
    for (const Window &w : windows) {
        const QString summary = QString("%1: %2 requests: %3")
                                    .arg(w.name)
                                    .arg(w.requests.size())
                                    .arg(requestSummary(w.requests));
        qInfo().noquote() << summary;
        const QStringList repeated = repeatedQueries(w.requests);
        if (!repeated.isEmpty())
            faults << w.name + " repeats: " + repeated.join("; ");
        for (auto it = w.most.cbegin(); it != w.most.cend(); ++it) {
            int n = 0;
            for (const auto &r : w.requests)
                n += r.method == "GET" && r.apiPath == it.key();
            if (n > it.value())
                faults << QString("%1: %2 x%3, at most x%4")
                              .arg(w.name, it.key())
                              .arg(n)
                              .arg(it.value());
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    QVERIFY(ProgramDriver::quit(home, p));
}

QString TestMainPageCompany::companyIdOf(ProgramHome &home, const QString &uid)
{
    // The uid line comes right before the id line of the same switch.
    const QStringList lines = home.log().split('\n');
    const QString uidLine = "MainForm::setCurrentCompanyInGui, companyUid =  \"" + uid + '"';
    const QString idLine = "MainForm::setCurrentCompanyInGui, id = ";
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const int at = lines.at(i + 1).indexOf(idLine);
        if (lines.at(i).contains(uidLine) && at >= 0)
            return lines.at(i + 1).mid(at + idLine.size()).trimmed();
    }
    return QString();
}

QStringList TestMainPageCompany::currentProjectsSinceBackOn(ProgramHome &home, const QString &id)
{
    const QString log = home.log();
    const QString idLine = "MainForm::setCurrentCompanyInGui, id =  " + id + '\n';
    const int back = log.lastIndexOf(idLine);
    if (back < 0 || id.isEmpty())
        return {};
    return projectsMadeCurrent(log.mid(back));
}

void TestMainPageCompany::fastSwitchBackEndsOnTheFirstCompany()
{
    // The other company's answers must come after the switch back, which two picks on a
    // loaded machine take seconds to reach: the delay grows with the time scale.
    const int lateMs = scaledMs(5000);
    for (const QString path :
         {"/auth/init", "/projects", "/issues", "/timers/issues-stats", "/timers/aggregate",
          "/users/by-project", "/events/counts-by-project-unread", "/categories", "/users/profile"})
        QVERIFY(m_service.script("GET", path, StandInService::Reply::late(lateMs, kNorthwind)));
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(home, p);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(connections().size() > 0 && connections().last() == kStudio, 5000);
    const int first = connections().size() - 1;
    const QImage before = m_driver.grab(main);
    const int switchFrom = m_service.received().size();
    const QStringList shownBefore = projectsMadeCurrent(home.log());
    QVERIFY(!shownBefore.isEmpty());
    const QString projectBefore = shownBefore.last();

    QVERIFY2(pickCompany(p, main, 0, 1), qPrintable(home.logTail()));
    QVERIFY2(pickCompany(p, main, 1, 0), qPrintable(home.logTail()));
    const qint64 back = QDateTime::currentMSecsSinceEpoch();
    settle(lateMs + 1000, 40000);

    // B was asked, and some of its answers came after the page was back on A.
    qint64 lastLate = 0;
    for (const auto &r : apiRequestsFrom(switchFrom))
        if (r.header("client-company") == kNorthwind.toUtf8())
            lastLate = std::max(lastLate, r.at + lateMs);
    QVERIFY2(lastLate > back, qPrintable(requestSummary(apiRequestsFrom(switchFrom))));
    QTRY_COMPARE_WITH_TIMEOUT(connections().mid(first).last(), kStudio, 10000);
    // Once back on A, no other project than A's is ever made current: B's late list never
    // is.
    const QString studioId = companyIdOf(home, kStudio);
    QVERIFY(!studioId.isEmpty());
    // Shown at the sign-in and again at the switch back.
    QVERIFY(home.log().count("MainForm::setCurrentCompanyInGui, id =  " + studioId + '\n') >= 2);
    const QStringList made = currentProjectsSinceBackOn(home, studioId);
    QVERIFY2(
        made.count(projectBefore) == made.size(),
        qPrintable(QString("made current: %1, before: %2").arg(made.join(", "), projectBefore)));
    // The page shows A's projects and tickets as before the switches.
    const QImage after = m_driver.grab(main);
    const int differing = differingPixels(before, after);
    if (differing >= 200) {
        before.save(QDir::temp().filePath("fastswitch-before.png"));
        after.save(QDir::temp().filePath("fastswitch-after.png"));
    }
    QVERIFY2(differing < 200, qPrintable(QString("%1 pixels differ").arg(differing)));
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestMainPageCompany::switchAsksNothingOfTheCompanyLeft()
{
    const int lateMs = 1500;
    for (const QString path :
         {"/auth/init", "/projects", "/issues", "/timers/issues-stats", "/timers/aggregate",
          "/users/by-project", "/events/counts-by-project-unread", "/categories", "/users/profile"})
        QVERIFY(m_service.script("GET", path, StandInService::Reply::late(lateMs)));
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signIn(home, p);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    settle(lateMs + 1000, 40000);

    // What the page asked of the first company: its task's totals and its lists.
    QSet<QString> studioNoteHashes, studioListProjects;
    for (const auto &r : apiRequestsFrom(0)) {
        if (r.header("client-company") != kStudio.toUtf8())
            continue;
        if (r.apiPath == "/timers/issues-stats")
            studioNoteHashes << r.query.queryItemValue("filters[note_hash]");
        if (r.apiPath == "/issues")
            studioListProjects << r.query.queryItemValue("filters[id_project]");
    }
    studioNoteHashes.remove(QString());
    QVERIFY2(!studioNoteHashes.isEmpty(), "no task totals were asked at the sign-in");

    const int switchFrom = m_service.received().size();
    QVERIFY2(pickCompany(p, main, 0, 1), qPrintable(home.logTail()));
    settle(lateMs + 1000, 40000);
    const QList<StandInService::Received> sent = apiRequestsFrom(switchFrom);

    // The switch's requests per company header, and those that ask about the first company.
    QMap<QString, QList<StandInService::Received>> byCompany;
    QStringList faults;
    for (const auto &r : sent) {
        const QString company = QString::fromUtf8(r.header("client-company"));
        byCompany[company] << r;
        if (r.apiPath == "/issues" && company == kStudio)
            faults << "the list of " + kStudio + " asked again: " + r.query.toString();
        if (r.apiPath == "/issues" && company == kNorthwind &&
            studioListProjects.contains(r.query.queryItemValue("filters[id_project]")) &&
            !r.query.queryItemValue("filters[id_project]").isEmpty())
            faults << "a project of " + kStudio + " asked under " + kNorthwind;
        if (r.apiPath == "/timers/issues-stats" && company == kNorthwind &&
            studioNoteHashes.contains(r.query.queryItemValue("filters[note_hash]")))
            faults << "a task of " + kStudio + " totalled under " + kNorthwind + ": " +
                          r.query.toString();
    }
    for (auto it = byCompany.cbegin(); it != byCompany.cend(); ++it)
        qInfo().noquote() << QString("switch, %1: %2 requests: %3")
                                 .arg(it.key().isEmpty() ? QString("no company") : it.key())
                                 .arg(it.value().size())
                                 .arg(requestSummary(it.value()));
    // The new company's task: its totals, all and under the bug mark, once each.
    int stats = 0;
    for (const auto &r : byCompany.value(kNorthwind))
        stats += r.apiPath == "/timers/issues-stats";
    if (stats > 2)
        faults << QString("issues-stats x%1 under %2, at most x2").arg(stats).arg(kNorthwind);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestMainPageCompany)
#include "tst_mainpagecompany.moc"
