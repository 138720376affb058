#include "mediatestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentaudiolabel.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentselection.h"
#include "comments/commentsview.h"
#include "gallery/audioplayercontrolsadv.h"
#include "gallery/mediaplayer.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "widgets/clickablelabel.h"

#include <QBuffer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include "testmain.h"

#include <memory>
#include <vector>

namespace {
const QRgb unreadMark = qRgb(0x69, 0xa2, 0xef);
const QRgb unreadTint = qRgb(0xe1, 0xed, 0xfd);
const QRgb starredTint = qRgb(0xfa, 0xfa, 0xd2);

QJsonArray wave(int values)
{
    QJsonArray out;
    for (int i = 0; i < values; ++i)
        out.append(i % 2 ? 100 : 0);
    return out;
}

bool isDark(QRgb c)
{
    return qGray(c) < 100;
}

// Rows of the image whose pixels in [left, right] include a dark one.
QList<int> darkLines(const QImage &image, const QRect &area)
{
    QList<int> lines;
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y) {
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x) {
            if (isDark(image.pixel(x, y))) {
                lines << y;
                break;
            }
        }
    }
    return lines;
}
} // namespace

// The comment rows measured and painted by the row painter in a real list view on a
// private X server: text, pictures, notices and voice messages.
class TestCommentItemDelegate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rowsShowTextAndMarks();
    void repliesShowThreadLines();
    void textRowsAreMeasuredAsTheyArePainted_data();
    void textRowsAreMeasuredAsTheyArePainted();
    void pictureBoxesStayInTheColumn_data();
    void pictureBoxesStayInTheColumn();
    void picturesComeOnlyFromTheService_data();
    void picturesComeOnlyFromTheService();
    void voiceRowsEachGetTheirPlayer();
    void oneVoiceMessagePlaysAtATime();
    void cachesFollowTheModel();

private:
    Comment *comment(const QJsonObject &json);
    bool ensureService();
    void add(Comment *c, int type, const QString &html = QString(), CommentFile *file = nullptr,
             const QString &uid = QString());
    void showList(int height = 760);
    QRect rowRect(int row) const { return m_view->visualRect(m_model->index(row, 0)); }
    QImage grab() const { return m_view->viewport()->grab().toImage(); }

    std::vector<std::unique_ptr<Comment>> m_comments;
    std::vector<std::unique_ptr<CommentFile>> m_files;
    QStandardItemModel *m_model = nullptr;
    CommentsView *m_view = nullptr;
    CommentItemCacheDelegate *m_delegate = nullptr;
    StandInService m_service;
    QTemporaryDir m_dir;
};

void TestCommentItemDelegate::initTestCase()
{
    MediaTestKit::setUp();
    CommentItem::registerMetaType();
}

void TestCommentItemDelegate::init()
{
    m_model = new QStandardItemModel;
    m_view = new CommentsView;
    QFont font = m_view->font();
    font.setPixelSize(15);
    m_view->setFont(font);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_delegate = new CommentItemCacheDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
}

void TestCommentItemDelegate::cleanup()
{
    delete m_view;
    delete m_model;
    m_comments.clear();
    m_files.clear();
}

void TestCommentItemDelegate::cleanupTestCase()
{
    MediaTestKit::tearDown(m_service);
}

Comment *TestCommentItemDelegate::comment(const QJsonObject &json)
{
    auto c = std::make_unique<Comment>();
    QJsonObject all{{"id", int(m_comments.size() + 1)},
                    {"depth", 1},
                    {"id_user", 77},
                    {"is_read", true},
                    {"author_name", "Ada Lovelace"}};
    for (auto it = json.begin(); it != json.end(); ++it)
        all.insert(it.key(), it.value());
    c->fromJson(all);
    m_comments.push_back(std::move(c));
    return m_comments.back().get();
}

void TestCommentItemDelegate::add(Comment *c, int type, const QString &html, CommentFile *file,
                                  const QString &uid)
{
    CommentItem item(c, type);
    item.html = html;
    item.attachment = file;
    item.dataUid = uid;
    item.lastOfComment = true;
    auto *cell = new QStandardItem;
    cell->setData(QVariant::fromValue(item), Qt::UserRole);
    m_model->appendRow(cell);
}

void TestCommentItemDelegate::showList(int height)
{
    m_view->setModel(m_model);
    m_view->resize(1100, height);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestCommentItemDelegate::rowsShowTextAndMarks()
{
    Comment *unread = comment({{"is_read", false}});
    Comment *read = comment({{"id_user", 78}, {"sections", QJsonArray{"s1"}}});
    add(unread, CommentItem::Top);
    add(unread, CommentItem::Header);
    add(unread, CommentItem::Text, "first comment's words");
    add(read, CommentItem::Header);
    add(read, CommentItem::Text, "a read comment");
    add(read, CommentItem::Text, "a starred part", nullptr, "s1");
    add(read, CommentItem::Notice, "<i>moved to Done</i>");
    add(read, CommentItem::Bottom);
    showList();
    const QImage image = grab();
    const int w = CommentRowGeometry::columnWidth();
    QCOMPARE(w, 879);
    for (int row = 0; row < m_model->rowCount(); ++row)
        QCOMPARE(m_delegate->sizeHint(QStyleOptionViewItem(), m_model->index(row, 0)).width(), w);

    auto beside = [&](int row) {
        return image.pixel(rowRect(row).left() + 5, rowRect(row).center().y());
    };
    auto inside = [&](int row) {
        const QRect k = CommentRowGeometry::content(rowRect(row));
        return image.pixel(k.right() - 30, rowRect(row).center().y());
    };
    // Row 1 of an unread comment has no marks; its later rows have both.
    QVERIFY(beside(1) != unreadMark);
    QVERIFY(inside(1) != unreadTint);
    QCOMPARE(beside(2), unreadMark);
    QCOMPARE(inside(2), unreadTint);
    // A read comment: a plain white card; a starred part: yellow beside, tinted inside.
    QCOMPARE(inside(4), qRgb(255, 255, 255));
    QVERIFY(beside(4) != unreadMark);
    QCOMPARE(beside(5), qRgb(255, 255, 0));
    QCOMPARE(inside(5), starredTint);
    // Text rows and the notice show their words inside the bubble.
    for (int row : {2, 4, 5}) {
        const QRect u = CommentRowGeometry::bubble(rowRect(row), 1, row, m_model->rowCount());
        QVERIFY2(!darkLines(image, u).isEmpty(), qPrintable(QString("row %1").arg(row)));
    }
    const QRect notice = CommentRowGeometry::bubble(rowRect(6), 1, 6, m_model->rowCount());
    bool green = false;
    for (int y = notice.top(); y <= notice.bottom() && !green; ++y)
        for (int x = notice.left(); x < notice.left() + 200 && !green; ++x) {
            const QColor c = image.pixelColor(x, y);
            green = c.green() > 40 && c.red() < c.green() / 2 && c.blue() < c.green() / 2;
        }
    QVERIFY(green);
    // Rows of text, headers and notices are cached; scrolling copies their pictures.
    for (int row : {1, 2, 3, 4, 6})
        QVERIFY(m_delegate->hasCachedPicture(row));
    QVERIFY(m_delegate->hasCachedSize(2));
}

void TestCommentItemDelegate::repliesShowThreadLines()
{
    // A reply at depth 3 by an author whose name holds markup and whose avatar is 1x1.
    Comment *top = comment({});
    Comment *reply =
        comment({{"depth", 3}, {"author_name", "<b>Eve</b><img src=\"file:///etc/hostname\">"}});
    QPixmap tiny(1, 1);
    tiny.fill(Qt::blue);
    reply->setAuthorAvatar(tiny);
    add(top, CommentItem::Top);
    add(top, CommentItem::Header);
    add(top, CommentItem::Text, "a comment");
    add(reply, CommentItem::Header);
    add(reply, CommentItem::Text, "a reply");
    add(reply, CommentItem::Text, "the last words");
    add(reply, CommentItem::Bottom);
    showList();
    const QImage image = grab();
    const QRgb line = QColor(Qt::lightGray).rgb();
    auto linesLeftOf = [&](int row) {
        const QRect r = rowRect(row);
        const QRect u = CommentRowGeometry::bubble(r, 3, row, m_model->rowCount());
        QList<int> xs;
        for (int x = u.left() - 3 * uiMetric(25); x < u.left(); ++x) {
            if (image.pixel(x, r.center().y()) == line)
                xs << u.left() - x;
        }
        return xs;
    };
    // Two lines, metric 25 apart, left of the reply's bubble.
    const QList<int> xs = linesLeftOf(4);
    QCOMPARE(xs.size(), 2);
    QCOMPARE(xs.first() - xs.last(), uiMetric(25));
    QVERIFY(linesLeftOf(5).size() == 2);
    // The top-level comment has none.
    const QRect r2 = rowRect(2);
    const QRect u2 = CommentRowGeometry::bubble(r2, 1, 2, m_model->rowCount());
    for (int x = u2.left() - 3 * uiMetric(25); x < u2.left(); ++x)
        QVERIFY(image.pixel(x, r2.center().y()) != line);
    QVERIFY(m_delegate->hasCachedPicture(3));
}

void TestCommentItemDelegate::textRowsAreMeasuredAsTheyArePainted_data()
{
    QTest::addColumn<QString>("html");
    QString many;
    for (int i = 0; i < 120; ++i)
        many += QString("word%1 ").arg(i);
    QTest::newRow("one line") << "short";
    QTest::newRow("wrapped") << many;
    QTest::newRow("unbroken") << QString(600, QChar('m'));
    QTest::newRow("big font") << "<span style=\"font-size:40px\">large " + many + "</span>";
    QTest::newRow("table") << "<table border=1><tr><td>" + many + "</td><td>b</td></tr></table>";
    QTest::newRow("picture in text") << "before <img src=\"file:///etc/hostname\" width=300 "
                                        "height=300> after";
}

void TestCommentItemDelegate::textRowsAreMeasuredAsTheyArePainted()
{
    QFETCH(QString, html);
    Comment *c = comment({});
    add(c, CommentItem::Top);
    add(c, CommentItem::Header);
    add(c, CommentItem::Text, html);
    add(c, CommentItem::Text, "next row");
    add(c, CommentItem::Text, "below");
    add(c, CommentItem::Bottom);
    showList(1400);
    const QRect r = rowRect(2);
    const QRect u = CommentRowGeometry::bubble(r, 1, 2, m_model->rowCount());
    std::unique_ptr<QTextDocument> painted(
        CommentSelection::rowDocument(html, u.width(), m_view->font()));
    // The row holds the whole text as painted, plus its spacing.
    QCOMPARE(r.height(), int(painted->size().height()) + uiMetric(10));
    const QImage image = grab();
    const QList<int> lines = darkLines(image, QRect(u.left(), r.top(), u.width(), r.height()));
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.last() <= r.bottom());
    // Nothing of it spills into the next row.
    const QRect next = rowRect(3);
    const QList<int> below = darkLines(image, QRect(u.left(), next.top(), u.width(), 3));
    QVERIFY(below.isEmpty());
}

void TestCommentItemDelegate::pictureBoxesStayInTheColumn_data()
{
    QTest::addColumn<QSize>("fileSize");
    QTest::addColumn<bool>("box");
    QTest::newRow("portrait 1000x3000") << QSize(1000, 3000) << true;
    QTest::newRow("landscape 3000x1000") << QSize(3000, 1000) << true;
    QTest::newRow("small 40x20") << QSize(40, 20) << true;
    QTest::newRow("zero 0x0") << QSize(0, 0) << false;
    QTest::newRow("zero width") << QSize(0, 500) << false;
}

void TestCommentItemDelegate::pictureBoxesStayInTheColumn()
{
    QFETCH(QSize, fileSize);
    QFETCH(bool, box);
    Comment *c = comment({});
    auto file = std::make_unique<CommentFile>();
    file->fromJson(QJsonObject{
        {"id", 5},
        {"info",
         QJsonObject{{"file", QJsonObject{{"sizes", QJsonObject{{"w", fileSize.width()},
                                                                {"h", fileSize.height()}}}}}}}});
    QPixmap red(qMax(1, fileSize.width()), qMax(1, fileSize.height()));
    red.fill(Qt::red);
    file->setPixmap(red);
    add(c, CommentItem::Top);
    add(c, CommentItem::Header);
    add(c, CommentItem::Image, QString(), file.get());
    add(c, CommentItem::Text, "after");
    add(c, CommentItem::Bottom);
    m_files.push_back(std::move(file));
    showList(1400);
    const QRect r = rowRect(2);
    if (!box) {
        // No box: the row takes no room and paints nothing.
        QCOMPARE(r.height(), 0);
        QVERIFY(!m_delegate->hasCachedSize(2));
        return;
    }
    const QImage image = grab();
    const QRect k = CommentRowGeometry::content(r);
    QRect reds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.red() > 200 && p.green() < 60 && p.blue() < 60)
                reds |= QRect(x, y, 1, 1);
        }
    QVERIFY(!reds.isEmpty());
    QVERIFY2(k.contains(reds) && r.contains(reds), qPrintable(QString("%1,%2 %3x%4")
                                                                  .arg(reds.x())
                                                                  .arg(reds.y())
                                                                  .arg(reds.width())
                                                                  .arg(reds.height())));
    const QRect u = CommentRowGeometry::bubble(r, 1, 2, m_model->rowCount());
    QVERIFY(reds.width() <= u.width());
    QVERIFY(m_delegate->hasCachedPicture(2));
}

bool TestCommentItemDelegate::ensureService()
{
    QString error;
    if (!m_service.isRunning() &&
        !m_service.start(StandInService::Transport::Plain, {}, {}, &error))
        qWarning() << error;
    return m_service.isRunning();
}

void TestCommentItemDelegate::picturesComeOnlyFromTheService_data()
{
    QTest::addColumn<QString>("url"); // "served": the stand-in on loopback
    QTest::addColumn<bool>("shown");
    QTest::newRow("loopback http") << "served" << true;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("other host over http") << "http://192.0.2.7/p.png" << false;
    QTest::newRow("no scheme") << "/tmp/p.png" << false;
}

void TestCommentItemDelegate::picturesComeOnlyFromTheService()
{
    QFETCH(QString, url);
    QFETCH(bool, shown);
    if (url == "served") {
        QVERIFY(ensureService());
        QImage red(300, 150, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        url = MediaTestKit::serve(m_service,
                                  QString("p%1.png").arg(QDateTime::currentMSecsSinceEpoch()), png,
                                  "image/png");
    }
    Comment *c = comment({});
    auto file = std::make_unique<CommentFile>();
    file->fromJson(QJsonObject{
        {"id", 6},
        {"info", QJsonObject{{"file", QJsonObject{{"sizes", QJsonObject{{"w", 300}, {"h", 150}}}}},
                             {"medium", QJsonObject{{"url", url}}}}}});
    CommentFile *picture = file.get();
    add(c, CommentItem::Top);
    add(c, CommentItem::Header);
    add(c, CommentItem::Image, QString(), picture);
    add(c, CommentItem::Bottom);
    m_files.push_back(std::move(file));
    // The stored picture repaints its row, as the list's model does.
    connect(picture, &CommentFile::dataUpdated, m_view->viewport(),
            QOverload<>::of(&QWidget::update));
    showList();
    ImageDownloader *images = Globals::instance()->imageDownloader();
    auto redShown = [&] {
        const QImage image = grab();
        const QRect r = rowRect(2);
        return image.pixelColor(r.center().x(), r.top() + 40) == QColor(Qt::red);
    };
    if (!shown) {
        QVERIFY(!images->isQueued(url));
        QCOMPARE(images->activeDownloads(), 0);
        QVERIFY(picture->pixmap().isNull());
        QVERIFY(!m_delegate->hasCachedPicture(2));
        QVERIFY(!redShown());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(redShown(), scaledMs(5000));
    QVERIFY(m_delegate->hasCachedPicture(2));
}

void TestCommentItemDelegate::voiceRowsEachGetTheirPlayer()
{
    Comment *c = comment({});
    add(c, CommentItem::Top);
    add(c, CommentItem::Header);
    // Voice rows without data-uid: each one still has its own player.
    for (int i = 0; i < 40; ++i) {
        m_files.emplace_back(
            MediaTestKit::attachment(100 + i, "https://127.0.0.1:9/v.ogg", 4000, wave(60)));
        add(c, CommentItem::Voice, QString(), m_files.back().get());
    }
    add(c, CommentItem::Bottom);
    showList(400);
    const int painted = m_delegate->playerCount();
    QVERIFY(painted > 0 && painted < 40);
    for (int row = 2; row < 2 + painted; ++row) {
        auto *player = qobject_cast<CommentAudioLabel *>(m_delegate->player(row));
        QVERIFY(player);
        QCOMPARE(player->dataId(), qint64(98 + row));
        QCOMPARE(player->parentWidget(), m_view->viewport());
        QCOMPARE(player->geometry().topLeft(),
                 CommentRowGeometry::bubble(rowRect(row), 1, row, m_model->rowCount()).topLeft());
    }
    // Scrolling to the end gives the rows shown there their players too.
    m_view->scrollToBottom();
    QTRY_VERIFY(m_delegate->player(m_model->rowCount() - 2) != nullptr);
    // Leaving the page deletes every player; a later paint builds the shown ones again.
    m_delegate->deletePlayers();
    QCOMPARE(m_delegate->playerCount(), 0);
    QCOMPARE(m_view->viewport()->findChildren<CommentAudioLabel *>().size(), 0);
    m_view->viewport()->repaint();
    QVERIFY(m_delegate->playerCount() > 0);
    m_delegate->clearCaches();
    QCOMPARE(m_view->viewport()->findChildren<CommentAudioLabel *>().size(), 0);
}

void TestCommentItemDelegate::oneVoiceMessagePlaysAtATime()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(MediaTestKit::makeClips(m_dir.path()));
    QVERIFY(ensureService());
    const QString url =
        MediaTestKit::serve(m_service, "voice.ogg", MediaTestKit::opusBytes(), "audio/ogg");
    Comment *c = comment({});
    add(c, CommentItem::Top);
    add(c, CommentItem::Header);
    // Both rows without data-uid and with one attachment id: told apart all the same.
    for (int i = 0; i < 2; ++i) {
        m_files.emplace_back(MediaTestKit::attachment(300, url, 4000, wave(60)));
        add(c, CommentItem::Voice, QString(), m_files.back().get());
    }
    add(c, CommentItem::Bottom);
    showList();
    auto *first = qobject_cast<CommentAudioLabel *>(m_delegate->player(2));
    auto *second = qobject_cast<CommentAudioLabel *>(m_delegate->player(3));
    QVERIFY(first && second && first != second);
    auto press = [](CommentAudioLabel *row) {
        ClickableLabel *button = row->controls()->playButton();
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    };
    // A row takes presses again once its player has started.
    auto started = [](CommentAudioLabel *row) {
        return row->player() && row->player()->position() > 0 && row->isEnabled();
    };
    press(first);
    QVERIFY(first->player());
    QTRY_VERIFY_WITH_TIMEOUT(started(first), scaledMs(10000));
    press(second);
    QVERIFY(second->player());
    QCOMPARE(first->player()->state(), MediaPlayer::PausedState);
    QTRY_VERIFY_WITH_TIMEOUT(started(second), scaledMs(10000));
    QCOMPARE(second->player()->state(), MediaPlayer::PlayingState);
    // Resuming the first pauses the second.
    QSignalSpy announced(first, &CommentAudioLabel::startedPlaying);
    press(first);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(second->player()->state(), MediaPlayer::PausedState);
    QCOMPARE(first->player()->state(), MediaPlayer::PlayingState);
}

void TestCommentItemDelegate::cachesFollowTheModel()
{
    Comment *c = comment({});
    add(c, CommentItem::Top);
    add(c, CommentItem::Header);
    add(c, CommentItem::Text, "one line");
    add(c, CommentItem::Bottom);
    showList();
    const int before = rowRect(2).height();
    QVERIFY(m_delegate->hasCachedSize(2) && m_delegate->hasCachedPicture(2));
    // A changed row is measured and painted again once invalidated.
    CommentItem item = m_model->index(2, 0).data(Qt::UserRole).value<CommentItem>();
    item.html = "one line<br>two<br>three";
    m_delegate->invalidateComment(2);
    QVERIFY(!m_delegate->hasCachedSize(2) && !m_delegate->hasCachedPicture(2));
    QVERIFY(m_delegate->hasCachedPicture(1));
    m_model->setData(m_model->index(2, 0), QVariant::fromValue(item), Qt::UserRole);
    QTRY_VERIFY(rowRect(2).height() > before);
    m_delegate->clearCaches();
    QVERIFY(!m_delegate->hasCachedPicture(1) && !m_delegate->hasCachedSize(2));
    // A row that holds no comment row measures as nothing and paints nothing.
    auto *odd = new QStandardItem;
    odd->setData(QString("not a row"), Qt::UserRole);
    m_model->insertRow(2, odd);
    QCOMPARE(m_delegate->sizeHint(QStyleOptionViewItem(), m_model->index(2, 0)).height(), 0);
}

TAVO_TEST_MAIN(TestCommentItemDelegate)
#include "tst_commentitemdelegate.moc"
