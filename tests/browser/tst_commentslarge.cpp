// Large comments on the comments page of a real main page, against the stand-in over
// TLS and its socket server, on a private X server: a 1 MiB comment arriving over the
// socket while the user types in the composer, then read from start to end.
#include "commentspageworld.h"
#include "testmain.h"

#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"
#include "model/comment.h"
#include "model/entitycollection.h"

#include "processrunner.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMutex>
#include <QScrollBar>
#include <QStackedWidget>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <thread>

using Reply = StandInService::Reply;

namespace {

QJsonObject pageComment(int id, const QString &text)
{
    return QJsonObject{
        {"id", id},        {"id_issue", 11},    {"id_user", 5},         {"depth", 1},
        {"is_read", true}, {"is_active", true}, {"author_name", "Ada"}, {"text", text},
        {"type", "simple"}};
}

QString wordsDiv(int bytes)
{
    QString words = QStringLiteral("<div>");
    while (words.size() < bytes - 32)
        words += QLatin1String("lorem ipsum dolor sit amet ");
    return words + QLatin1String("omega</div>");
}

int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        for (int x = a.left(); x <= a.right(); ++x)
            n += qGray(image.pixel(x, y)) < 110;
    }
    return n;
}

// Key presses posted from another thread, as the window system delivers them, and the
// time each one took to reach the composer: on the wall clock, and in processor time the
// GUI thread spent meanwhile (its work that held the key, whatever else ran on the machine).
class Typist : public QObject
{
public:
    explicit Typist(QWidget *target) : m_target(target)
    {
        target->installEventFilter(this);
        if (::pthread_getcpuclockid(::pthread_self(), &m_guiClock) != 0)
            m_guiClock = CLOCK_THREAD_CPUTIME_ID;
    }
    ~Typist() override { stop(); }

    void start()
    {
        m_clock.start();
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) {
                {
                    QMutexLocker lock(&m_mutex);
                    m_posted.append(m_clock.elapsed());
                    m_postedCpu.append(guiCpuMs());
                }
                QCoreApplication::postEvent(
                    m_target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
                QCoreApplication::postEvent(
                    m_target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The longest wait of a key so far, and the keys that arrived.
    qint64 longestWait() const { return m_longest; }
    qint64 longestWork() const { return m_longestCpu; }
    int arrived() const { return m_arrived; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_A) {
            QMutexLocker lock(&m_mutex);
            if (m_arrived < m_posted.size()) {
                m_longest = qMax(m_longest, m_clock.elapsed() - m_posted.at(m_arrived));
                m_longestCpu = qMax(m_longestCpu, guiCpuMs() - m_postedCpu.at(m_arrived));
            }
            ++m_arrived;
        }
        return false;
    }

private:
    QWidget *m_target;
    QElapsedTimer m_clock;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    QMutex m_mutex;
    QList<qint64> m_posted;
    QList<qint64> m_postedCpu;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
    clockid_t m_guiClock;

    // The GUI thread's processor time, read from any thread.
    qint64 guiCpuMs() const
    {
        timespec t{};
        ::clock_gettime(m_guiClock, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    int m_arrived = 0;
};

} // namespace

class CommentsLargeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void largeCommentArrivingWhileTyping();

private:
    CommentsPageWorld m_world;
};

void CommentsLargeTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 1000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void CommentsLargeTest::cleanupTestCase()
{
    m_world.tearDown();
}

void CommentsLargeTest::largeCommentArrivingWhileTyping()
{
    StandInService &service = m_world.service;
    MainForm *form = m_world.form.get();
    const QJsonObject ticket{
        {"id", 11},         {"id_project", 1}, {"number", 101},         {"name", "Large"},
        {"status", "open"}, {"is_open", true}, {"priority_weight", 24}, {"unread_events", 0}};
    Globals::instance()->tickets()->setFromJson(QJsonArray{ticket});
    QVERIFY(service.script("GET", "/issues",
                           Reply::withJson(200, QJsonObject{{"issues", QJsonArray{ticket}}})));
    QVERIFY(service.script(
        "GET", "/comments/index",
        Reply::withJson(
            200, QJsonObject{{"comments", QJsonArray{pageComment(1, "<div>before</div>")}}})));
    form->onEnterTicketComments(11);
    MainFormUi *ui = form->ui;
    QVERIFY(QTest::qWaitFor(
        [&] { return ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage; }, 5000));
    CommentTextEdit *input = ui->commentEditor->textEdit();
    input->setFocus();

    const QString text = wordsDiv(1024 * 1024 - 64);
    QVERIFY(service.script("GET", "/comments/777",
                           Reply::withJson(200, QJsonObject{{"comment", pageComment(777, text)}})));
    // The machine's own delay of a key, typed the same way into the idle editor: the bound
    // below is the work's stall on top of it.
    qint64 idleWait = 0;
    qint64 idleWork = 0;
    {
        Typist idle(input);
        idle.start();
        QTest::qWait(1000);
        idle.stop();
        QTest::qWait(100);
        idleWait = idle.longestWait();
        idleWork = idle.longestWork();
    }
    // The keys start as the service tells of the comment: the test's own call to the
    // service holds this thread until it returns, the program receives it afterwards.
    Typist typist(input);
    QVERIFY(service.socketEmit("new_issue_comment",
                               QJsonObject{{"id_comment", 777}, {"id_issue", 11}}));
    typist.start();
    CommentsModel *model = form->m_commentsModel;
    CommentItemCacheDelegate *delegate = form->m_commentsDelegate;
    CommentsView *view = ui->commentsView;
    // The comment's text rows: a long text comes in several rows, one below the other.
    auto textRows = [&] {
        QVector<int> rows;
        for (int row = 1; row < model->rowCount(); ++row) {
            const CommentItem item = model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
            if (item.type == CommentItem::Text && item.comment && item.comment->id() == 777)
                rows.append(row);
        }
        return rows;
    };
    // The text area of those rows in the viewport's coordinates.
    auto textArea = [&](const QVector<int> &rows) {
        QRect area;
        for (int row : rows) {
            const QRect r = view->visualRect(model->index(row, 0));
            const QRect u = CommentRowGeometry::bubble(r, 1, row, model->rowCount());
            area |= QRect(u.left(), r.top(), u.width(), r.height());
        }
        area.setBottom(area.bottom() - uiMetric(10));
        return area;
    };
    // The comment's rows are made and laid out while the keys go on.
    QVERIFY(QTest::qWaitFor(
        [&] {
            view->doItemsLayout();
            const QVector<int> rows = textRows();
            return !rows.isEmpty() && !model->isBuilding() && delegate->layouts()->pending() == 0 &&
                   textArea(rows).height() > 20000;
        },
        90000));
    QTest::qWait(300);
    typist.stop();
    QTest::qWait(100);
    QVERIFY(typist.arrived() > 10);
    // Laying the comment out in one go holds a key for seconds of the GUI thread's work. The
    // slices' work while a key waits is counted in that thread's processor time, which other
    // programs of a loaded machine do not stretch; it grows with the machine's time scale,
    // on top of what the idle editor showed. The wall-clock wait, which a busy machine
    // stretches, must stay below the seconds of a layout in one go.
    qInfo("longest key wait %lld ms (GUI work meanwhile %lld ms), %lld ms (%lld ms) when idle",
          typist.longestWait(), typist.longestWork(), idleWait, idleWork);
    QVERIFY2(typist.longestWork() <= scaledMs(200) + idleWork,
             qPrintable(QStringLiteral("a key waited for %1 ms of work, %2 ms when idle")
                            .arg(typist.longestWork())
                            .arg(idleWork)));
    QVERIFY2(typist.longestWait() <= scaledMs(1000) + idleWait,
             qPrintable(QStringLiteral("a key waited %1 ms, %2 ms when idle")
                            .arg(typist.longestWait())
                            .arg(idleWait)));
    QVERIFY(input->toPlainText().count('a') >= typist.arrived() - 1);

    // Read from start to end: every screen of the comment shows text, its end included.
    const QVector<int> rows = textRows();
    QScrollBar *bar = view->verticalScrollBar();
    const int line = QFontMetrics(view->font()).lineSpacing();
    const int top = bar->value() + textArea(rows).top();
    const int end = bar->value() + textArea(rows).bottom();
    int screens = 0;
    int lastInk = 0;
    for (int y = qMax(0, top);; y += view->viewport()->height() - 60) {
        bar->setValue(qMin(y, bar->maximum()));
        QImage image;
        int ink = 0;
        const bool shows = QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                image = view->viewport()->grab().toImage();
                const QRect area = textArea(rows);
                const QRect shown =
                    area.intersected(view->viewport()->rect().adjusted(0, 0, 0, -200));
                lastInk = darkPixels(
                    image, QRect(area.left(), area.bottom() - 2 * line, area.width(), 2 * line));
                if (shown.height() < 2 * line)
                    return true;
                ink = darkPixels(image, shown);
                return ink > shown.height() / 4;
            },
            5000);
        QVERIFY2(shows, qPrintable(QStringLiteral("no text at %1 of %2").arg(y).arg(end)));
        ++screens;
        if (y + view->viewport()->height() > end || bar->value() == bar->maximum())
            break;
    }
    QVERIFY(screens > 20);
    QVERIFY2(lastInk > 20, "the comment's last words do not show");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;
    qInfo("peak RSS %.0f MB", peakMb);
    QVERIFY2(peakMb < 300, qPrintable(QString::number(peakMb)));
}

TAVO_TEST_MAIN(CommentsLargeTest)
#include "tst_commentslarge.moc"
