#include "mediatestkit.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentitem.h"
#include "comments/commentrowbuilder.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentselection.h"
#include "comments/commentsview.h"
#include "model/comment.h"
#include "model/commentfile.h"

#include "testmain.h"
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
constexpr int rowHeight = 60;
constexpr int rowCount = 12;

QString rowText(int row)
{
    return QString("row %1 first words here").arg(row);
}

void send(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Runs while this process goes on handling its events, as a user's program does.
bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForStarted(5000))
        return false;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList pointerTo(QPoint global)
{
    return {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())};
}
} // namespace

// The comment list's selection across rows and its copy, over a list of text rows.
class TestCommentsView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void dragSelectsAcrossRowsAndCopies();
    void quickSecondPressSelectsEverything_data();
    void quickSecondPressSelectsEverything();
    void copyWithNothingSelectedKeepsTheClipboard();
    void pressBesideTheColumn_data();
    void pressBesideTheColumn();
    void movesOutsideTheColumnDoNotExtend();
    void wheelFlagLastsUntilTheTimerEnds();
    void joiningRule();
    void captionsAreCopiedWithTheText();
    void piecesOfOneBlockJoinWithNothingAdded_data();
    void piecesOfOneBlockJoinWithNothingAdded();
    void realPointerAndKeys();

private:
    QPoint inRow(int row, const QString &before) const;

    std::vector<std::unique_ptr<Comment>> m_comments;
    QStandardItemModel *m_model = nullptr;
    CommentsView *m_view = nullptr;
    qint64 m_now = 10000;
};

void TestCommentsView::initTestCase()
{
    MediaTestKit::setUp();
    CommentItem::registerMetaType();
}

void TestCommentsView::init()
{
    m_model = new QStandardItemModel;
    for (int row = 0; row < rowCount; ++row) {
        auto comment = std::make_unique<Comment>();
        // Row 3 belongs to a read comment; the others are unread.
        comment->fromJson(QJsonObject{{"id", row}, {"is_read", row == 3}, {"depth", 1}});
        CommentItem item(comment.get(), row == 0 ? CommentItem::Top : CommentItem::Text);
        item.html = row == 0 ? QString() : rowText(row);
        auto *cell = new QStandardItem;
        cell->setData(QVariant::fromValue(item), Qt::UserRole);
        cell->setData(QSize(CommentRowGeometry::columnWidth(), rowHeight), Qt::SizeHintRole);
        m_model->appendRow(cell);
        m_comments.push_back(std::move(comment));
    }
    m_view = new CommentsView;
    QFont font = m_view->font();
    font.setPixelSize(15);
    m_view->setFont(font);
    m_view->setModel(m_model);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->resize(1100, 400);
    m_now = 10000;
    m_view->setClock([this] { return m_now; });
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QApplication::clipboard()->setText("before");
}

void TestCommentsView::cleanup()
{
    delete m_view;
    delete m_model;
    m_comments.clear();
}

void TestCommentsView::cleanupTestCase()
{
    Globals::instance()->shutdown();
}

// A point in the row's text just after `before`, in viewport coordinates.
QPoint TestCommentsView::inRow(int row, const QString &before) const
{
    const QRect rect = m_view->visualRect(m_model->index(row, 0));
    const QRect t = CommentRowGeometry::bubble(rect, 1, row, rowCount);
    return QPoint(t.left() + QFontMetrics(m_view->font()).horizontalAdvance(before) + 1,
                  t.top() + 8);
}

void TestCommentsView::dragSelectsAcrossRowsAndCopies()
{
    QWidget *vp = m_view->viewport();
    send(vp, QEvent::MouseButtonPress, inRow(2, "row 2 fi"));
    QVERIFY(m_view->isSelecting());
    QVERIFY(!m_view->isSelectionFinished());
    m_now += 2000;
    send(vp, QEvent::MouseMove, inRow(4, "row 4 "));
    send(vp, QEvent::MouseButtonRelease, inRow(5, "row 5 fi"));
    QVERIFY(!m_view->isSelecting());
    QVERIFY(m_view->isSelectionFinished());
    QCOMPARE(m_view->firstSelectedRow(), 2);
    QCOMPARE(m_view->lastSelectedRow(), 5);
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("first words here\nrow 3 first words here\nrow 4 first words here\n"
                     "row 5 first"));
    // The menu entry copies the same.
    QApplication::clipboard()->setText("other");
    QCOMPARE(m_view->copyAction()->text(), QString("Copy selected text"));
    m_view->copyAction()->trigger();
    QVERIFY(QApplication::clipboard()->text().startsWith("first words here\nrow 3"));

    // After a reset nothing is selected: the copy leaves the clipboard alone.
    m_view->resetSelection();
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("kept"));
}

void TestCommentsView::quickSecondPressSelectsEverything_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("all");
    QTest::newRow("200 ms") << 200 << true;
    QTest::newRow("6 ms") << 6 << true;
    QTest::newRow("349 ms") << 349 << true;
    QTest::newRow("350 ms") << 350 << false;
    QTest::newRow("400 ms") << 400 << false;
    QTest::newRow("3 ms") << 3 << false;
}

void TestCommentsView::quickSecondPressSelectsEverything()
{
    QFETCH(int, gap);
    QFETCH(bool, all);
    QWidget *vp = m_view->viewport();
    const QPoint at = inRow(2, "row 2 fi");
    send(vp, QEvent::MouseButtonPress, at);
    send(vp, QEvent::MouseButtonRelease, at);
    m_now += gap;
    send(vp, QEvent::MouseButtonPress, at);
    send(vp, QEvent::MouseButtonRelease, at);
    if (!all) {
        QCOMPARE(m_view->firstSelectedRow(), 2);
        QCOMPARE(m_view->lastSelectedRow(), 2);
        return;
    }
    QCOMPARE(m_view->firstSelectedRow(), 0);
    QCOMPARE(m_view->lastSelectedRow(), rowCount - 1);
    // Without scrolling, every comment's text, rows never painted included.
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QStringList expected;
    for (int row = 1; row < rowCount; ++row)
        expected << rowText(row);
    QCOMPARE(QApplication::clipboard()->text(), expected.join('\n'));
    QVERIFY(m_view->verticalScrollBar()->value() == 0);
}

void TestCommentsView::copyWithNothingSelectedKeepsTheClipboard()
{
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    // A click without a drag selects nothing either.
    const QPoint at = inRow(2, "row 2 fi");
    send(m_view->viewport(), QEvent::MouseButtonPress, at);
    send(m_view->viewport(), QEvent::MouseButtonRelease, at);
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
}

void TestCommentsView::pressBesideTheColumn_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("starts");
    QTest::newRow("beside a read comment") << 3 << false;
    QTest::newRow("beside an unread comment") << 2 << true;
}

void TestCommentsView::pressBesideTheColumn()
{
    QFETCH(int, row);
    QFETCH(bool, starts);
    const QRect column = m_view->commentColumn();
    QVERIFY(column.left() > 20);
    const QPoint beside(column.left() - 10,
                        m_view->visualRect(m_model->index(row, 0)).center().y());
    send(m_view->viewport(), QEvent::MouseButtonPress, beside);
    QCOMPARE(m_view->isSelecting(), starts);
    QCOMPARE(m_view->firstSelectedRow(), starts ? row : -1);
    send(m_view->viewport(), QEvent::MouseButtonRelease, beside);
    // Where no row lies, the press is dropped too.
    const QPoint empty(column.left() - 10, 399);
    QVERIFY(!m_view->indexAt(empty).isValid() || m_model->rowCount() * rowHeight > 400);
}

void TestCommentsView::movesOutsideTheColumnDoNotExtend()
{
    QWidget *vp = m_view->viewport();
    send(vp, QEvent::MouseButtonPress, inRow(1, "row 1 fi"));
    const QRect column = m_view->commentColumn();
    const QPoint outside(column.right() + 20, inRow(4, "").y());
    send(vp, QEvent::MouseMove, outside);
    QCOMPARE(m_view->lastSelectedRow(), 1);
    send(vp, QEvent::MouseMove, inRow(3, "row 3 "));
    QCOMPARE(m_view->lastSelectedRow(), 3);
    send(vp, QEvent::MouseButtonRelease, inRow(3, "row 3 fi"));
    QCOMPARE(m_view->lastSelectedRow(), 3);
}

void TestCommentsView::wheelFlagLastsUntilTheTimerEnds()
{
    QVERIFY(!m_view->isWheelScrolling());
    QWheelEvent wheel(QPointF(500, 200), QPointF(m_view->viewport()->mapToGlobal(QPoint(500, 200))),
                      QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    QVERIFY(m_view->isWheelScrolling());
    QCOMPARE(m_view->wheelTimer()->interval(), 500);
    QVERIFY(m_view->wheelTimer()->isActive());
    QVERIFY(m_view->verticalScrollBar()->value() > 0);
    // The timer's end is driven by hand.
    m_view->wheelTimer()->stop();
    QVERIFY(QMetaObject::invokeMethod(m_view->wheelTimer(), "timeout", Qt::DirectConnection));
    QVERIFY(!m_view->isWheelScrolling());
}

void TestCommentsView::joiningRule()
{
    QCOMPARE(CommentsView::joined({}), QString());
    QCOMPARE(CommentsView::joined({"", "a\n", "b\n", "", "", "c\n", ""}), QString("a\nb\n\nc\n"));
}

TAVO_TEST_MAIN(TestCommentsView)
#include "tst_commentsview.moc"

void TestCommentsView::captionsAreCopiedWithTheText()
{
    // Text rows around a captioned picture and a captioned video, and a picture without one.
    auto *model = new QStandardItemModel(m_view);
    CommentFile file;
    file.fromJson(QJsonObject{
        {"id", 3},
        {"info",
         QJsonObject{{"file", QJsonObject{{"sizes", QJsonObject{{"w", 200}, {"h", 100}}}}}}}});
    Comment *comment = m_comments.front().get();
    const struct
    {
        int type;
        QString html;
        bool caption;
        int height;
    } rows[] = {{CommentItem::Top, QString(), false, 60},
                {CommentItem::Text, "before the picture", false, 60},
                {CommentItem::Image, "the picture's caption", true, 300},
                {CommentItem::Image, "hidden", false, 300},
                {CommentItem::Video, "the video's caption", true, 300},
                {CommentItem::Text, "after the video", false, 60},
                {CommentItem::Bottom, QString(), false, 60}};
    for (const auto &row : rows) {
        CommentItem item(comment, row.type);
        item.html = row.html;
        item.hasCaption = row.caption;
        if (row.type == CommentItem::Image || row.type == CommentItem::Video)
            item.attachment = &file;
        auto *cell = new QStandardItem;
        cell->setData(QVariant::fromValue(item), Qt::UserRole);
        cell->setData(QSize(CommentRowGeometry::columnWidth(), row.height), Qt::SizeHintRole);
        model->appendRow(cell);
    }
    m_view->setModel(model);
    m_view->resize(1100, 300);
    m_view->doItemsLayout();
    const QRect first = CommentRowGeometry::bubble(m_view->visualRect(model->index(1, 0)), 1, 1, 7);
    const QPoint at = first.topLeft() + QPoint(20, 8);
    for (int i = 0; i < 2; ++i) {
        send(m_view->viewport(), QEvent::MouseButtonPress, at);
        send(m_view->viewport(), QEvent::MouseButtonRelease, at);
        m_now += 100;
    }
    QCOMPARE(m_view->lastSelectedRow(), 6);
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    // The picture without a caption stands as an empty line.
    QCOMPARE(QApplication::clipboard()->text(),
             QString("before the picture\nthe picture's caption\n\nthe video's caption\n"
                     "after the video"));
    QVERIFY(m_view->verticalScrollBar()->value() == 0);
    m_view->setModel(m_model);
}

namespace {
QString numberedWords(int from, int to)
{
    QStringList list;
    for (int i = from; i < to; ++i)
        list.append(QStringLiteral("word%1").arg(i));
    return list.join(QLatin1Char(' '));
}
} // namespace

void TestCommentsView::piecesOfOneBlockJoinWithNothingAdded_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("copied");
    QTest::newRow("one long div") << "<div>" + numberedWords(0, 900) + "</div>"
                                  << numberedWords(0, 900);
    QTest::newRow("long bare text") << numberedWords(0, 900) << numberedWords(0, 900);
    QTest::newRow("a short div before a long one")
        << "<div>alpha</div><div>" + numberedWords(0, 900) + "</div>"
        << "alpha\n" + numberedWords(0, 900);
    QTest::newRow("two long divs")
        << "<div>" + numberedWords(0, 600) + "</div><div>" + numberedWords(600, 1200) + "</div>"
        << numberedWords(0, 600) + "\n" + numberedWords(600, 1200);
}

// A long block is cut into rows; selecting all of it (across the cuts) and copying gives
// the block as one paragraph.
void TestCommentsView::piecesOfOneBlockJoinWithNothingAdded()
{
    QFETCH(QString, body);
    QFETCH(QString, copied);
    Comment *comment = m_comments.front().get();
    comment->fromJson(QJsonObject{{"id", 1}, {"is_active", true}, {"depth", 1}, {"text", body}});
    const CommentRowBuilder builder({}, {});
    QVector<CommentItem> rows{CommentItem(comment, CommentItem::Top)};
    rows += builder.rows(comment, 1);
    rows.append(CommentItem(comment, CommentItem::Bottom));
    // The fixture must hold a cut.
    QVERIFY(std::count_if(rows.cbegin(), rows.cend(),
                          [](const CommentItem &row) { return row.continued; }) > 0);

    auto *model = new QStandardItemModel(m_view);
    const int width = CommentRowGeometry::bubble(QRect(0, 0, 1100, 100), 1, 2, 4).width();
    for (const CommentItem &row : qAsConst(rows)) {
        std::unique_ptr<QTextDocument> document(
            CommentSelection::rowDocument(row.html, width, m_view->font()));
        auto *cell = new QStandardItem;
        cell->setData(QVariant::fromValue(row), Qt::UserRole);
        cell->setData(QSize(CommentRowGeometry::columnWidth(), int(document->size().height()) + 80),
                      Qt::SizeHintRole);
        model->appendRow(cell);
    }
    m_view->setModel(model);
    m_view->doItemsLayout();
    const QRect first =
        CommentRowGeometry::bubble(m_view->visualRect(model->index(1, 0)), 1, 1, rows.size());
    const QPoint at = first.topLeft() + QPoint(20, 8);
    // A quick second press selects everything.
    for (int i = 0; i < 2; ++i) {
        send(m_view->viewport(), QEvent::MouseButtonPress, at);
        send(m_view->viewport(), QEvent::MouseButtonRelease, at);
        m_now += 100;
    }
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    const QString text = QApplication::clipboard()->text();
    QCOMPARE(text, copied);
    m_view->setModel(m_model);
}

// The same selection and copy through the X server: a drag and a quick double click made
// by xdotool, and Ctrl+C typed on the keyboard, on the view's own clock.
void TestCommentsView::realPointerAndKeys()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    QElapsedTimer clock;
    clock.start();
    m_view->setClock([&clock] { return clock.elapsed(); });
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view));
    QWidget *vp = m_view->viewport();
    const auto global = [vp](QPoint at) { return vp->mapToGlobal(at); };
    const auto copyByKeyboard = [] { return xdotool({"key", "--clearmodifiers", "ctrl+c"}); };

    // Drag from row 2 to row 5.
    QVERIFY(xdotool(pointerTo(global(inRow(2, "row 2 fi"))) + QStringList{"mousedown", "1"}));
    QTRY_VERIFY(m_view->isSelecting());
    QTest::qWait(400); // past the double-press window
    QVERIFY(xdotool(pointerTo(global(inRow(4, "row 4 ")))));
    QVERIFY(xdotool(pointerTo(global(inRow(5, "row 5 fi"))) + QStringList{"mouseup", "1"}));
    QTRY_VERIFY(m_view->isSelectionFinished());
    QCOMPARE(m_view->firstSelectedRow(), 2);
    QCOMPARE(m_view->lastSelectedRow(), 5);
    QVERIFY(copyByKeyboard());
    QTRY_COMPARE(QApplication::clipboard()->text(),
                 QString("first words here\nrow 3 first words here\nrow 4 first words here\n"
                         "row 5 first"));

    // A press beside a read comment neither selects nor copies.
    m_view->resetSelection();
    QApplication::clipboard()->setText("kept");
    const QPoint besideRead(m_view->commentColumn().left() - 10,
                            m_view->visualRect(m_model->index(3, 0)).center().y());
    QVERIFY(xdotool(pointerTo(global(besideRead)) + QStringList{"click", "1"}));
    QTest::qWait(100);
    QVERIFY(!m_view->isSelecting());
    QVERIFY(copyByKeyboard());
    QTest::qWait(200);
    QCOMPARE(QApplication::clipboard()->text(), QString("kept"));

    // Two presses 120 ms apart select every comment; the copy holds all their text.
    QVERIFY(xdotool(pointerTo(global(inRow(2, "row 2 fi"))) +
                    QStringList{"click", "--repeat", "2", "--delay", "120", "1"}));
    QTRY_COMPARE(m_view->firstSelectedRow(), 0);
    QCOMPARE(m_view->lastSelectedRow(), rowCount - 1);
    QVERIFY(copyByKeyboard());
    QStringList expected;
    for (int row = 1; row < rowCount; ++row)
        expected << rowText(row);
    QTRY_COMPARE(QApplication::clipboard()->text(), expected.join('\n'));
    QCOMPARE(m_view->verticalScrollBar()->value(), 0);
}
