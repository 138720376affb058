// The ticket cards at the base font, drawn offscreen: sizes, texts, caches and
// hostile service data.
#include "browserviews.h"
#include "testhome.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "widgets/hintwidget.h"

#include "processrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include "testmain.h"

namespace {
const QColor kMatch(0xfe, 0xff, 0xb2);
const QColor kGreen(0x00, 0xff, 0x00);
const QColor kBadge(0xc4, 0x45, 0x12);

QString lines(int n)
{
    QStringList all;
    for (int i = 1; i <= n; ++i)
        all << QString("Line%1").arg(i);
    return all.join('\n');
}

// A hover-free card's fill at the middle of its left edge area.
QColor cardFill(const QImage &image, const QRect &row)
{
    const QRect band = TicketItemDelegate::rowBand(row);
    return image.pixelColor(band.left() + uiMetric(12), row.top() + uiMetric(8) + uiMetric(8));
}
} // namespace

class TestTicketDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixedSizes();
    void overlaidWidgets();
    void descriptionHtml_data();
    void descriptionHtml();
    void fourLinesAtMost();
    void searchHighlightDrawn();
    void titleParts();
    void badgeAndBars();
    void currentTicketHighlightFollows();
    void cardsRenderedOncePerKind();
    void hostileTickets_data();
    void hostileTickets();

private:
    void showTickets(const QJsonArray &tickets);

    TestHome m_home;
    QScopedPointer<BrowserViews> m_views;
    QTemporaryDir m_dir;
};

void TestTicketDelegate::initTestCase()
{
    BrowserViews::setUpApplication();
    QVERIFY(m_dir.isValid());
}

void TestTicketDelegate::init()
{
    m_views.reset(new BrowserViews);
}

void TestTicketDelegate::cleanup()
{
    Globals::instance()->setTicketCreator(nullptr);
    Globals::instance()->setControlBar(nullptr);
    m_views.reset();
}

void TestTicketDelegate::showTickets(const QJsonArray &tickets)
{
    m_views->setTickets(tickets);
    m_views->ticketList->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_views->ticketList.data()));
    m_views->ticketList->doItemsLayout();
}

void TestTicketDelegate::fixedSizes()
{
    TicketItemDelegate *delegate = m_views->ticketDelegate;
    QCOMPARE(TicketItemDelegate::rowWidth(), 879);
    QLabel probe;
    const int line = probe.fontMetrics().lineSpacing();
    QVERIFY2(delegate->descriptionHeightLimit() >= 4 * line &&
                 delegate->descriptionHeightLimit() < 5 * line,
             qPrintable(QString::number(delegate->descriptionHeightLimit())));

    showTickets({ticketJson(1)});
    QStyleOptionViewItem option;
    const auto size = [&](int row) {
        return delegate->sizeHint(option, m_views->ticketsModel->index(row));
    };
    QCOMPARE(size(0), QSize(879, 250));
    QCOMPARE(size(1).height(), 0);
    QCOMPARE(size(2).height(), 0);
    QCOMPARE(size(3).width(), 879);
    QCOMPARE(size(4), QSize(879, 0)); // one page: no paging row
}

void TestTicketDelegate::overlaidWidgets()
{
    QWidget creator(m_views->ticketList->viewport());
    creator.resize(300, 77);
    QWidget bar(m_views->ticketList->viewport());
    bar.resize(300, 40);
    Globals::instance()->setTicketCreator(&creator);
    Globals::instance()->setControlBar(&bar);
    showTickets({ticketJson(1)});
    creator.show();
    bar.show();
    m_views->ticketList->doItemsLayout();
    QStyleOptionViewItem option;
    QCOMPARE(m_views->ticketDelegate->sizeHint(option, m_views->ticketsModel->index(0)).height(),
             77);
    QCOMPARE(m_views->ticketDelegate->sizeHint(option, m_views->ticketsModel->index(2)).height(),
             40);
    m_views->grabTickets();
    const QRect row0 = m_views->ticketRow(0);
    const QRect row2 = m_views->ticketRow(2);
    QCOMPARE(creator.pos(), QPoint(TicketItemDelegate::rowBand(row0).left(), row0.top()));
    QCOMPARE(bar.pos(), QPoint(TicketItemDelegate::rowBand(row2).left(), row2.top()));

    creator.hide();
    QCOMPARE(m_views->ticketDelegate->sizeHint(option, m_views->ticketsModel->index(0)).height(),
             0);
}

void TestTicketDelegate::descriptionHtml_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<int>("breaks");
    QTest::addColumn<int>("marks");

    QTest::newRow("six lines, no search") << lines(6) << "" << QStringList{"Line1", "Line4"}
                                          << QStringList{"Line5", "Line6"} << 3 << 0;
    QTest::newRow("mixed line ends")
        << "one\r\ntwo\rthree\nfour\nfive"
        << "" << QStringList{"one<br>two<br>three<br>four"} << QStringList{"five"} << 3 << 0;
    QTest::newRow("digits-only search keeps breaks")
        << "Order 12\nsecond\nthird"
        << " 12 " << QStringList{"Order 12<br>second<br>third"} << QStringList() << 2 << 0;
    QTest::newRow("word search: one paragraph")
        << "alpha beta\ngamma beta\n\ndelta"
        << "beta" << QStringList{"alpha", "delta"} << QStringList() << 0 << 2;
    QTest::newRow("markup is text") << "<img src=\"file:///dev/zero\"> & <b>x</b>"
                                    << ""
                                    << QStringList{"&lt;img src=&quot;file:///dev/zero&quot;&gt;",
                                                   "&amp;", "&lt;b&gt;x&lt;/b&gt;"}
                                    << QStringList{"<img", "<b>"} << 0 << 0;
    QTest::newRow("markup is text under search")
        << "<b>beta</b>"
        << "beta" << QStringList{"&lt;b&gt;"} << QStringList{"<b>"} << 0 << 1;
}

void TestTicketDelegate::descriptionHtml()
{
    QFETCH(QString, description);
    QFETCH(QString, search);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(int, breaks);
    QFETCH(int, marks);
    const QString html = TicketItemDelegate::descriptionHtml(description, search, -1);
    for (const QString &p : present)
        QVERIFY2(html.contains(p), qPrintable(p + " in " + html));
    for (const QString &a : absent)
        QVERIFY2(!html.contains(a), qPrintable(a + " in " + html));
    QCOMPARE(html.count("<br>"), breaks);
    QCOMPARE(html.count("background-color: #fffeffb2"), marks);
    QCOMPARE(html.count("<p "), 1);
    QVERIFY(html.contains("line-height:1.1"));
}

void TestTicketDelegate::fourLinesAtMost()
{
    showTickets({ticketJson(1, {{"description", lines(6)}}),
                 ticketJson(2, {{"description", lines(4)}}),
                 ticketJson(3, {{"description", lines(2)}})});
    QStyleOptionViewItem option;
    const auto height = [&](int row) {
        return m_views->ticketDelegate->sizeHint(option, m_views->ticketsModel->index(row))
            .height();
    };
    QCOMPARE(height(3), height(4));
    QVERIFY(height(5) < height(4));
    QCOMPARE(m_views->ticketDelegate->getThumbAndDescriptionRowHeight(
                 option, m_views->ticketsModel->index(3)),
             m_views->ticketDelegate->descriptionHeightLimit() + uiMetric(15));
}

void TestTicketDelegate::searchHighlightDrawn()
{
    showTickets({ticketJson(1, {{"description", "find the needle here\nand the needle again"}})});
    QImage plain = m_views->grabTickets();
    QCOMPARE(countColour(plain, m_views->ticketRow(3), kMatch), 0);

    m_views->ticketsModel->setSearchText("needle");
    m_views->ticketDelegate->clearCaches();
    m_views->ticketList->doItemsLayout();
    const QImage marked = m_views->grabTickets();
    QVERIFY(countColour(marked, m_views->ticketRow(3), kMatch) > 50);

    // Digits alone never mark the text.
    m_views->ticketsModel->setSearchText("42");
    m_views->ticketDelegate->clearCaches();
    m_views->ticketList->doItemsLayout();
    QCOMPARE(countColour(m_views->grabTickets(), m_views->ticketRow(3), kMatch), 0);
}

void TestTicketDelegate::titleParts()
{
    // Service strings that would be coloured markup show as text: no green appears.
    const QString green = "<span style=\"background-color:#00ff00\">GGGGGGGG</span>";
    showTickets({ticketJson(1, {{"name", green},
                                {"tag1", green},
                                {"author_name", green},
                                {"assignee_name", green},
                                {"id_assigned_user", 4},
                                {"description", green}})});
    const QImage image = m_views->grabTickets();
    QCOMPARE(countColour(image, m_views->ticketRow(3), kGreen, 10), 0);

    // The same markup where rich text is meant does colour: the check can see it.
    QLabel control("<span style=\"background-color:#00ff00\">GGGGGGGG</span>");
    control.adjustSize();
    const QImage controlImage = control.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(countColour(controlImage, controlImage.rect(), kGreen, 10) > 20);
}

void TestTicketDelegate::badgeAndBars()
{
    showTickets({ticketJson(1, {{"unread_events", 5}, {"id_assigned_user", 3}}),
                 ticketJson(2, {{"unread_events", 0}, {"id_assigned_user", -1}}),
                 ticketJson(3, {{"is_starred", true}})});
    const QImage image = m_views->grabTickets();
    const auto cardCorner = [&](int row) {
        const QRect r = m_views->ticketRow(row);
        return QRect(TicketItemDelegate::rowBand(r).left(), r.top() + uiMetric(8), uiMetric(24),
                     uiMetric(18));
    };
    QVERIFY(countColour(image, cardCorner(3), kBadge, 4) > 100);
    QCOMPARE(countColour(image, cardCorner(4), kBadge, 4), 0);

    const QColor blue(0x34, 0x76, 0xd4);
    const auto barArea = [&](int row) {
        const QRect r = m_views->ticketRow(row);
        const int left = TicketItemDelegate::rowBand(r).left();
        return QRect(left + uiMetric(4), r.top() + r.height() / 2, uiMetric(3) + 1, 4);
    };
    QVERIFY(countColour(image, barArea(3), blue, 4) > 0);
    QCOMPARE(countColour(image, barArea(4), blue, 4), 0);

    // The star right of the card: orange when starred, grey otherwise.
    const auto starArea = [&](int row) {
        const QRect r = m_views->ticketRow(row);
        const QRect band = TicketItemDelegate::rowBand(r);
        return QRect(band.right() + 1 + uiMetric(10), r.top() + uiMetric(8) + uiMetric(3),
                     uiMetric(20), uiMetric(20));
    };
    QVERIFY(countColour(image, starArea(5), kBadge, 30) > 0);
    QCOMPARE(countColour(image, starArea(4), kBadge, 30), 0);
    QVERIFY(countColour(image, starArea(4), QColor(0xc8, 0xc9, 0xc9), 30) > 0);
}

void TestTicketDelegate::currentTicketHighlightFollows()
{
    showTickets({ticketJson(1), ticketJson(2)});
    const QColor highlight = QApplication::palette().color(QPalette::Current, QPalette::Highlight);
    QImage image = m_views->grabTickets();
    QCOMPARE(cardFill(image, m_views->ticketRow(3)), QColor(Qt::white));

    Globals::instance()->tickets()->setCurrentId(1);
    image = m_views->grabTickets();
    QCOMPARE(cardFill(image, m_views->ticketRow(3)), highlight);
    QCOMPARE(cardFill(image, m_views->ticketRow(4)), QColor(Qt::white));

    Globals::instance()->tickets()->setCurrentId(2);
    image = m_views->grabTickets();
    QCOMPARE(cardFill(image, m_views->ticketRow(3)), QColor(Qt::white));
    QCOMPARE(cardFill(image, m_views->ticketRow(4)), highlight);
}

void TestTicketDelegate::cardsRenderedOncePerKind()
{
    QJsonArray tickets;
    for (int id = 1; id <= 5; ++id)
        tickets.append(ticketJson(id));
    showTickets(tickets);
    m_views->grabTickets();
    const int first = m_views->ticketDelegate->renderCount();
    QCOMPARE(first, 5);
    m_views->grabTickets();
    m_views->ticketList->viewport()->repaint();
    QCOMPARE(m_views->ticketDelegate->renderCount(), first);

    // A changed ticket drops only its own row.
    static_cast<Ticket *>(Globals::instance()->tickets()->at(2))->setUnreadEvents(3);
    m_views->ticketList->doItemsLayout();
    m_views->grabTickets();
    QCOMPARE(m_views->ticketDelegate->renderCount(), first + 1);

    // A new page empties every cache.
    showTickets(tickets);
    m_views->grabTickets();
    QCOMPARE(m_views->ticketDelegate->renderCount(), first + 1 + 5);
}

void TestTicketDelegate::hostileTickets_data()
{
    QTest::addColumn<QJsonArray>("tickets");
    QTest::addColumn<QString>("thumbUrl");
    QTest::addColumn<QSize>("picture");

    const QString img = "<img src=\"file://" + m_dir.path() + "/green.png\">";
    const QString zero = "<img src=\"file:///dev/zero\">";
    QJsonObject allText;
    for (const char *field :
         {"name", "tag1", "author_name", "assignee_name", "description", "category_name", "status"})
        allText.insert(field, img + zero + "<b>bold</b>");
    allText.insert("id_assigned_user", 2);
    allText.insert("spent_time", 3600);

    QTest::newRow("markup and pictures in every text")
        << QJsonArray{ticketJson(1, allText)} << QString() << QSize();
    QTest::newRow("100 KB description")
        << QJsonArray{ticketJson(1, {{"description", QString(100 * 1024, QChar('x'))}}),
                      ticketJson(2, {{"description", QString(50 * 1024, QChar('\n'))}})}
        << QString() << QSize();
    QTest::newRow("zero-width and right-to-left")
        << QJsonArray{ticketJson(1, {{"description", QString(40, QChar(0x200b))},
                                     {"name", QString(10, QChar(0x200b))}}),
                      ticketJson(2, {{"description", QString::fromUtf8("שלום עולם \u202e abc")},
                                     {"name", QString::fromUtf8("مرحبا")}})}
        << QString() << QSize();
    QTest::newRow("priority weights 0 and 1000")
        << QJsonArray{ticketJson(1, {{"priority_weight", 0}}),
                      ticketJson(2, {{"priority_weight", 1000}})}
        << QString() << QSize();
    QTest::newRow("negative unread, duplicate ids")
        << QJsonArray{ticketJson(1, {{"unread_events", -5}}), ticketJson(1), ticketJson(1)}
        << QString() << QSize();
    QTest::newRow("thumbnail 0x0") << QJsonArray() << "https://127.0.0.1/t0.png" << QSize(0, 0);
    QTest::newRow("thumbnail 100000x1")
        << QJsonArray() << "https://127.0.0.1/t1.png" << QSize(100000, 1);
    QTest::newRow("thumbnail 1x100000")
        << QJsonArray() << "https://127.0.0.1/t2.png" << QSize(1, 100000);
}

void TestTicketDelegate::hostileTickets()
{
    QFETCH(QJsonArray, tickets);
    QFETCH(QString, thumbUrl);
    QFETCH(QSize, picture);
    QImage green(40, 40, QImage::Format_ARGB32);
    green.fill(kGreen);
    QVERIFY(green.save(m_dir.path() + "/green.png"));
    if (!thumbUrl.isEmpty()) {
        QImage thumb(qMin(picture.width(), 4000), qMin(picture.height(), 4000),
                     QImage::Format_ARGB32);
        thumb.fill(Qt::red);
        m_views->pictures.cachePixmap(thumbUrl, QPixmap::fromImage(thumb));
        const QJsonObject sizes{{"width", picture.width()}, {"height", picture.height()}};
        tickets = {ticketJson(1, {{"thumb", QJsonObject{{"url", thumbUrl}, {"sizes", sizes}}}}),
                   ticketJson(2, {{"thumb", QJsonObject{{"url", thumbUrl + "?missing"},
                                                        {"sizes", sizes}}}})};
    }
    QElapsedTimer clock;
    clock.start();
    showTickets(tickets);
    const QImage image = m_views->grabTickets();
    // A guard against scaling the huge picture; the bound grows with the machine's time scale.
    QVERIFY2(clock.elapsed() < scaledMs(20000), "a hostile page took too long");
    QCOMPARE(countColour(image, image.rect(), kGreen, 10), 0);
    for (const QString &asked : qAsConst(m_views->pictures.asked))
        QVERIFY2(!asked.startsWith("file:"), qPrintable(asked));
    for (int row = 3; row < m_views->ticketsModel->rowCount() - 1; ++row) {
        QStyleOptionViewItem option;
        const QSize size =
            m_views->ticketDelegate->sizeHint(option, m_views->ticketsModel->index(row));
        QCOMPARE(size.width(), 879);
        QVERIFY(size.height() > 0 && size.height() < 1000);
    }
}

TAVO_TEST_MAIN(TestTicketDelegate)
#include "tst_ticketdelegate.moc"
