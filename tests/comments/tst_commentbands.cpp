// Tall comment rows and the row pictures of the comment list on a private X server:
// the real rows model over a comments collection, the real list view and row painter.
#include "mediatestkit.h"

#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentselection.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "comments/safetextdocument.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/entitycollection.h"

#include "processrunner.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QJsonObject commentJson(int id, const QString &text, int user = 77)
{
    return QJsonObject{{"id", id},        {"id_user", user},     {"depth", 1},
                       {"is_read", true}, {"is_active", true},   {"type", "simple"},
                       {"text", text},    {"author_name", "Ada"}};
}

// A comment of words in one div, `bytes` long, ending with the word "omega".
QString wordsDiv(int bytes)
{
    QString words;
    words.reserve(bytes);
    words += QLatin1String("<div>");
    while (words.size() < bytes - 32)
        words += QLatin1String("lorem ipsum dolor sit amet ");
    words += QLatin1String("omega</div>");
    return words;
}

bool isDark(QRgb c)
{
    return qGray(c) < 110;
}

int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        for (int x = a.left(); x <= a.right(); ++x)
            n += isDark(image.pixel(x, y));
    }
    return n;
}

} // namespace

class TestCommentBands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // The link script's engine goes with the registry, as at the program's end.
    void cleanupTestCase() { Globals::instance()->shutdown(); }
    void init();
    void cleanup();

    void tallCommentsShowTextOnEveryScreen_data();
    void tallCommentsShowTextOnEveryScreen();
    void largeCommentLeavesTheGuiThreadFree();
    void manyCommentsLeaveTheGuiThreadFree();
    void commentGrowingByEdits();
    void rowPicturesStayWithinTheirBytes();
    void picturesOfFarRowsAreLetGo();
    void tallPicturesArePaintedInBands();

private:
    // The longest time the event loop stood still while work runs, after `start` returned.
    qint64 longestStall(const std::function<void()> &start, const std::function<bool()> &done,
                        qint64 *startMs = nullptr);
    // Sets the comments and waits until their rows are made and measured.
    bool setComments(const QJsonArray &comments, int timeoutMs = 60000);
    int rowOfType(int type) const;
    QRect rowRect(int row) const { return m_view->visualRect(m_model->index(row)); }
    QImage grab() const { return m_view->viewport()->grab().toImage(); }

    std::unique_ptr<EntityCollection> m_collection;
    CommentsModel *m_model = nullptr;
    CommentsView *m_view = nullptr;
    CommentItemCacheDelegate *m_delegate = nullptr;
};

void TestCommentBands::initTestCase()
{
    MediaTestKit::setUp();
    CommentItem::registerMetaType();
    // As at the program's start: the options (and the keyring read behind them) are made
    // before any row is painted.
    Globals::instance()->options();
}

void TestCommentBands::init()
{
    m_collection = std::make_unique<EntityCollection>(
        [](QObject *parent) -> EntityBase * { return new Comment(parent); });
    m_model = new CommentsModel(m_collection.get());
    m_view = new CommentsView;
    QFont font = m_view->font();
    font.setPixelSize(15);
    m_view->setFont(font);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_delegate = new CommentItemCacheDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    // As the main page does: a rebuild drops the row pictures and keeps the list unpainted.
    connect(m_model, &CommentsModel::parsingStarted, m_view, [this] {
        m_view->setUpdatesEnabled(false);
        m_delegate->clearCaches();
    });
    connect(m_model, &CommentsModel::parsingFinished, m_view,
            [this] { m_view->setUpdatesEnabled(true); });
    connect(m_model, &QAbstractItemModel::dataChanged, m_view,
            [this](const QModelIndex &first) { m_delegate->invalidateComment(first.row()); });
    m_view->setModel(m_model);
    m_view->resize(1100, 800);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestCommentBands::cleanup()
{
    delete m_view;
    delete m_model;
    m_collection.reset();
}

bool TestCommentBands::setComments(const QJsonArray &comments, int timeoutMs)
{
    m_collection->setFromJson(comments);
    return QTest::qWaitFor(
        [this] {
            m_view->doItemsLayout();
            return !m_model->isBuilding() && m_model->rowCount() > 0 &&
                   m_delegate->layouts()->pending() == 0;
        },
        timeoutMs);
}

int TestCommentBands::rowOfType(int type) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row).data(Qt::UserRole).value<CommentItem>().type == type)
            return row;
    }
    return -1;
}

void TestCommentBands::tallCommentsShowTextOnEveryScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("200 KB of words") << wordsDiv(200 * 1024);
    QTest::newRow("just under 1 MiB of words") << wordsDiv(1024 * 1024 - 64);
    QTest::newRow("one word of 1 MiB") << "<div>" + QString(1024 * 1024 - 16, 'w') + "</div>";
}

void TestCommentBands::tallCommentsShowTextOnEveryScreen()
{
    QFETCH(QString, text);
    QVERIFY(setComments(QJsonArray{commentJson(1, text)}));
    // The list view holds no row taller than 32767 pixels: the text comes in several rows.
    QVector<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row).data(Qt::UserRole).value<CommentItem>().type == CommentItem::Text)
            rows.append(row);
    }
    QVERIFY(rows.size() > 1);
    for (int row = 0; row < m_model->rowCount(); ++row)
        QVERIFY2(rowRect(row).height() < 32767, qPrintable(QString::number(row)));
    QScrollBar *bar = m_view->verticalScrollBar();
    QVERIFY(bar->maximum() > 20000);
    const int step = m_view->viewport()->height() - 40;
    const int line = QFontMetrics(m_view->font()).lineSpacing();
    // The text area of the comment's rows on screen, one below the other.
    auto textArea = [&] {
        QRect area;
        for (int row : qAsConst(rows)) {
            const QRect r = rowRect(row);
            const QRect u = CommentRowGeometry::bubble(r, 1, row, m_model->rowCount());
            area |= QRect(u.left(), r.top(), u.width(), r.height());
        }
        area.setBottom(area.bottom() - uiMetric(10));
        return area;
    };
    int screens = 0;
    int atEnd = 0;
    for (int y = 0;; y = qMin(y + step, bar->maximum())) {
        bar->setValue(y);
        // A row whose text is still laid out shows when it is ready.
        QImage image;
        const bool inked = QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                image = grab();
                const QRect shown = textArea().intersected(image.rect());
                // Every 400-pixel slice of the text on screen holds text.
                for (int top = shown.top(); top + line * 2 < shown.bottom(); top += 400) {
                    if (darkPixels(image, QRect(shown.left(), top, shown.width(),
                                                qMin(400, shown.bottom() - top + 1))) < 20)
                        return false;
                }
                return true;
            },
            5000);
        QVERIFY2(
            inked,
            qPrintable(QStringLiteral("no text at scroll %1 of %2").arg(y).arg(bar->maximum())));
        ++screens;
        if (y == bar->maximum()) {
            // The comment's end: its last lines show.
            const QRect area = textArea();
            QVERIFY(area.bottom() < m_view->viewport()->height());
            atEnd = darkPixels(
                image, QRect(area.left(), area.bottom() - 2 * line, area.width(), 2 * line));
            break;
        }
    }
    QVERIFY(screens > 20);
    QVERIFY2(atEnd > 20, qPrintable(QString::number(atEnd)));
    // The kept pictures stay within the cache's bytes.
    QVERIFY(m_delegate->pictureCache().bytes() <= m_delegate->pictureCache().limit());
}

void TestCommentBands::largeCommentLeavesTheGuiThreadFree()
{
    QVERIFY(setComments(QJsonArray{commentJson(1, "<div>first</div>")}));
    // The longest time the event loop did not turn while the comment came and showed.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start();
    QTest::qWait(50);
    const qint64 before = clock.elapsed();
    m_collection->setFromJson(
        QJsonArray{commentJson(1, "<div>first</div>"), commentJson(2, wordsDiv(1024 * 1024 - 64))});
    longest = qMax(longest, clock.elapsed() - before);
    last = clock.elapsed();
    const int row = [&] {
        // The wait below fails if the rows never come.
        (void)QTest::qWaitFor([&] { return !m_model->isBuilding(); }, 60000);
        return m_model->rowCount() - 2;
    }();
    m_view->scrollToBottom();
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QImage image = grab();
            const QRect r = rowRect(row);
            return m_delegate->layouts()->pending() == 0 && r.bottom() < m_view->height() &&
                   darkPixels(image, r) > 100;
        },
        60000));
    ticker.stop();
    // Building the rows in one go stands for seconds; the slices' own stalls grow with the
    // machine's time scale.
    QVERIFY2(longest < scaledMs(250),
             qPrintable(QStringLiteral("the event loop stood %1 ms").arg(longest)));
}

qint64 TestCommentBands::longestStall(const std::function<void()> &start,
                                      const std::function<bool()> &done, qint64 *startMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start();
    QTest::qWait(30);
    const qint64 before = clock.elapsed();
    start();
    if (startMs)
        *startMs = clock.elapsed() - before;
    last = clock.elapsed();
    longest = 0;
    const bool finished = QTest::qWaitFor(done, 120000);
    ticker.stop();
    return finished ? longest : -1;
}

void TestCommentBands::manyCommentsLeaveTheGuiThreadFree()
{
    QJsonArray comments;
    for (int i = 0; i < 5000; ++i)
        comments.append(commentJson(
            i + 1, QStringLiteral("<div>line %1 see https://a.test/%1</div>").arg(i), 70 + i % 2));
    qint64 startMs = 0;
    const qint64 stall = longestStall([&] { m_collection->setFromJson(comments); },
                                      [&] {
                                          if (m_model->isBuilding())
                                              return false;
                                          m_view->scrollToBottom();
                                          const int last = m_model->rowCount() - 2;
                                          const QRect r = rowRect(last);
                                          return last > 5000 &&
                                                 r.bottom() < m_view->viewport()->height() &&
                                                 darkPixels(grab(), r) > 20;
                                      },
                                      &startMs);
    qInfo("5000 comments: %lld ms in the collection's call, longest stall after it %lld ms",
          startMs, stall);
    QVERIFY(stall >= 0);
    // As above: a slice's stall, which grows with the machine's time scale.
    QVERIFY2(stall < scaledMs(250), qPrintable(QString::number(stall)));
    QCOMPARE(m_model->rowCount(), 5000 + 5000 + 2);
    // Every row has its true height once the event loop had its turns.
    const int last = m_model->rowCount() - 2;
    const CommentItem item = m_model->index(last).data(Qt::UserRole).value<CommentItem>();
    std::unique_ptr<QTextDocument> document(CommentSelection::rowDocument(
        item.html, CommentItemCacheDelegate::textWidth(1), m_view->font()));
    // The second-to-last row, the last of its comment: both gaps below it.
    const int trueHeight = int(document->size().height()) + uiMetric(20) + uiMetric(10);
    QTRY_COMPARE_WITH_TIMEOUT(rowRect(last).height(), trueHeight, 10000);
}

void TestCommentBands::commentGrowingByEdits()
{
    QVERIFY(setComments(
        QJsonArray{commentJson(1, "<div>first</div>"), commentJson(2, "<div>x</div>")}));
    auto *held = qobject_cast<Comment *>(m_collection->at(1));
    QVERIFY(held);
    const int heldId = held->id();
    QString text;
    // The comment is rewritten in place, larger each time, as a fetched edit does.
    const qint64 stall = longestStall(
        [&] {
            for (int i = 1; i <= 8; ++i) {
                text = wordsDiv(i * 128 * 1024);
                held->fromJson(commentJson(2, text));
                emit held->dataUpdated();
                QCoreApplication::processEvents();
            }
            // Then the list is read again.
            m_collection->setFromJson(
                QJsonArray{commentJson(1, "<div>first</div>"), commentJson(2, text)});
        },
        [&] { return !m_model->isBuilding() && m_delegate->layouts()->pending() == 0; });
    QVERIFY(stall >= 0);
    // As above: a slice's stall, which grows with the machine's time scale.
    QVERIFY2(stall < scaledMs(250), qPrintable(QString::number(stall)));
    // The last edit's text: all of it in the rows, its last word in the last one.
    const int row = m_model->rowCount() - 2;
    QString shown;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const CommentItem item = m_model->index(r).data(Qt::UserRole).value<CommentItem>();
        if (item.comment && item.comment->id() == heldId && item.type == CommentItem::Text)
            shown += SafeTextDocument::visibleText(item.html) + QLatin1Char(' ');
    }
    QCOMPARE(shown.simplified(), SafeTextDocument::visibleText(text).simplified());
    QVERIFY(m_model->index(row).data(Qt::UserRole).value<CommentItem>().html.contains("omega"));
    m_view->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(darkPixels(grab(), rowRect(row)) > 100, 20000);
}

void TestCommentBands::rowPicturesStayWithinTheirBytes()
{
    QJsonArray comments;
    for (int i = 0; i < 1000; ++i)
        comments.append(commentJson(i + 1,
                                    QStringLiteral("<div>comment %1 with a few words of "
                                                   "text</div>")
                                        .arg(i),
                                    70 + i % 3));
    QVERIFY(setComments(comments));
    const qint64 limit = 8 * 1024 * 1024;
    m_delegate->pictureCache().setLimit(limit);
    QScrollBar *bar = m_view->verticalScrollBar();
    qint64 most = 0;
    for (int y = 0; y <= bar->maximum(); y += 200) {
        bar->setValue(y);
        m_view->viewport()->repaint();
        most = qMax(most, m_delegate->pictureCache().bytes());
    }
    QVERIFY2(most <= limit, qPrintable(QString::number(most)));
    // Far rows went; the rows on screen are kept.
    QVERIFY(!m_delegate->hasCachedPicture(2));
    const int shown = m_view->indexAt(m_view->viewport()->rect().center()).row();
    QVERIFY(shown > 0);
    QVERIFY(m_delegate->hasCachedPicture(shown));
    // Scrolling back repaints what was dropped.
    bar->setValue(0);
    m_view->viewport()->repaint();
    QVERIFY(m_delegate->hasCachedPicture(2));
    QVERIFY(m_delegate->pictureCache().bytes() <= limit);
}

void TestCommentBands::picturesOfFarRowsAreLetGo()
{
    // Comments with a picture each, the pictures already in the image cache.
    QJsonArray comments;
    QStringList urls;
    for (int i = 0; i < 120; ++i) {
        const QString url = QStringLiteral("https://127.0.0.1:9/far%1.png").arg(i);
        urls << url;
        QPixmap picture(400, 200);
        picture.fill(Qt::darkBlue);
        ImageDownloader::cachePixmap(url, picture);
        const QJsonObject sizes{{"w", 400}, {"h", 200}};
        QJsonObject c = commentJson(i + 1,
                                    QStringLiteral("<div class=\"bu-image-wrapper\"><img "
                                                   "class=\"bu-image\" data-id=\"%1\" /></div>")
                                        .arg(1000 + i),
                                    70 + i % 2);
        c.insert(
            "comment_files",
            QJsonArray{QJsonObject{
                {"id", 1000 + i},
                {"is_image", true},
                {"info", QJsonObject{{"file", QJsonObject{{"url", url}, {"sizes", sizes}}},
                                     {"medium", QJsonObject{{"url", url}, {"sizes", sizes}}}}}}});
        comments.append(c);
    }
    QVERIFY(setComments(comments));
    m_delegate->pictureCache().setLimit(4 * 1024 * 1024);
    auto fileOf = [this](int row) {
        return m_model->index(row).data(Qt::UserRole).value<CommentItem>().attachment;
    };
    const int first = rowOfType(CommentItem::Image);
    QVERIFY(first > 0);
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(0);
    m_view->viewport()->repaint();
    QVERIFY(fileOf(first) && !fileOf(first)->pixmap().isNull());
    for (int y = 0; y <= bar->maximum(); y += 300) {
        bar->setValue(y);
        m_view->viewport()->repaint();
    }
    bar->setValue(bar->maximum());
    m_view->viewport()->repaint();
    // Far rows let their previews go; the rows on screen keep theirs.
    QVERIFY(!m_delegate->hasCachedPicture(first));
    QVERIFY(fileOf(first)->pixmap().isNull());
    const int shown = m_view->indexAt(m_view->viewport()->rect().center()).row();
    int onScreen = -1;
    for (int row = shown; row > 0 && onScreen < 0; --row) {
        if (fileOf(row) && rowRect(row).intersects(m_view->viewport()->rect()))
            onScreen = row;
    }
    QVERIFY(onScreen > 0);
    QVERIFY(!fileOf(onScreen)->pixmap().isNull());
    // Back at the start, the picture shows again, from the image cache.
    bar->setValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_view->viewport()->repaint(),
         !fileOf(first)->pixmap().isNull() && darkPixels(grab(), rowRect(first)) > 1000),
        5000);
}

void TestCommentBands::tallPicturesArePaintedInBands()
{
    // A picture of 1 x 20000 pixels stands in a box 20000 pixels high.
    const QJsonObject sizes{{"w", 1}, {"h", 20000}};
    QJsonObject c = commentJson(
        1, "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"8\" /></div>");
    c.insert("comment_files",
             QJsonArray{QJsonObject{
                 {"id", 8},
                 {"is_image", true},
                 {"info", QJsonObject{{"file", QJsonObject{{"url", "https://127.0.0.1:9/p.png"},
                                                           {"sizes", sizes}}}}}}});
    QVERIFY(setComments(QJsonArray{c}));
    auto *comment = qobject_cast<Comment *>(m_collection->at(0));
    QVERIFY(comment);
    auto *file = qobject_cast<CommentFile *>(comment->commentFiles()->entityById(8));
    QVERIFY(file);
    QPixmap picture(1, 20000);
    picture.fill(Qt::darkBlue);
    file->setPixmap(picture);
    const int row = rowOfType(CommentItem::Image);
    QVERIFY(row > 0);
    QVERIFY(rowRect(row).height() > 20000);
    QScrollBar *bar = m_view->verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += 700) {
        bar->setValue(y);
        m_view->viewport()->repaint();
        const QImage image = grab();
        // The picture's letterbox shows wherever the row is on screen.
        const QRect r = rowRect(row).intersected(m_view->viewport()->rect());
        if (r.height() > 100)
            QVERIFY(darkPixels(image, r) > 0);
    }
    // No picture of the row is larger than a band: the row picture stays bounded.
    const double ratio = m_view->devicePixelRatioF();
    const qint64 bound = qint64((CommentRowGeometry::columnWidth() + 2 * uiMetric(10)) * ratio) *
                         qint64(CommentItemCacheDelegate::tallRowHeight * ratio) * 4;
    QVERIFY(m_delegate->hasCachedPicture(row));
    QVERIFY2(m_delegate->pictureCache().largestBytes() <= bound,
             qPrintable(QString::number(m_delegate->pictureCache().largestBytes())));
}

TAVO_TEST_MAIN(TestCommentBands)
#include "tst_commentbands.moc"
