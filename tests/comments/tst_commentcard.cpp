#include "mediatestkit.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentcard.h"
#include "comments/commentcomposer.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentselection.h"
#include "comments/relativetime.h"
#include "model/comment.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/blurimage.h"

#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {
const QDateTime created(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

std::unique_ptr<Comment> comment(int userId, int seenBy = 0)
{
    auto c = std::make_unique<Comment>();
    QJsonArray seen;
    for (int i = 0; i < seenBy; ++i)
        seen.append(100 + i);
    c->fromJson(QJsonObject{{"id", 1},
                            {"id_user", userId},
                            {"dta_create", created.toString("yyyy-MM-dd HH:mm:ss")},
                            {"seen_by", seen}});
    return c;
}

QImage canvas(const QSize &size, const QColor &fill = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A composer that shows its typing row.
class TypingComposer : public QObject, public CommentComposer
{
    Q_OBJECT
    Q_INTERFACES(CommentComposer)
public:
    bool isReplyMode() const override { return false; }
    bool typingRowVisible() const override { return typing; }
    int anchorRow() const override { return -1; }
    void setAnchorRow(int) override {}
    QString typingText() const override { return QString(); }
    int textAreaHeight() const override { return 40; }
    bool typing = true;
};
} // namespace

// The comment card slices, the relative time with its read mark, and the selection.
class TestCommentCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void relativeTime_data();
    void relativeTime();
    void relativeTimeUsesTheClockAndTheServerDifference();
    void cardMarks_data();
    void cardMarks();
    void cardShapes_data();
    void cardShapes();
    void composerLineBelowTheLastComment();
    void slicesOfOneShapeAgreeWherePainted_data();
    void slicesOfOneShapeAgreeWherePainted();
    void middleSliceAsTheWholeBlurMakesIt_data();
    void middleSliceAsTheWholeBlurMakesIt();
    void newRowHeightsBlurNoShadow();
    void shortcutsDrawAsTheWholeBlur_data();
    void shortcutsDrawAsTheWholeBlur();
    void readMarkOnOwnCommentsOnly_data();
    void readMarkOnOwnCommentsOnly();
    void selectionAcrossRows();
    void selectionOfNothingClearsTheRow();
};

void TestCommentCard::initTestCase()
{
    MediaTestKit::setUp();
    Globals::instance()->options()->user()->fromJson(QJsonObject{{"id", 7}});
}

void TestCommentCard::cleanup()
{
    RelativeTime::setClock({});
    Globals::instance()->options()->setServerTimeDifference(0);
    Globals::instance()->setCommentEditor(nullptr);
    CommentCard::setShadowShortcuts(true);
}

void TestCommentCard::cleanupTestCase()
{
    Globals::instance()->shutdown();
}

void TestCommentCard::relativeTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "just now";
    QTest::newRow("future") << qint64(-30) << "just now";
    QTest::newRow("1") << qint64(1) << "1 sec";
    QTest::newRow("59") << qint64(59) << "59 sec";
    QTest::newRow("60") << qint64(60) << "1 min";
    QTest::newRow("3599") << qint64(3599) << "59 min";
    QTest::newRow("3600") << qint64(3600) << "1 hr";
    QTest::newRow("a second below a day") << qint64(86399) << "23 hr";
    QTest::newRow("86400") << qint64(86400) << "1 day";
    QTest::newRow("a second below two days") << qint64(172799) << "1 day";
    QTest::newRow("172800") << qint64(172800) << "2 days";
    QTest::newRow("years") << qint64(86400) * 800 << "800 days";
}

void TestCommentCard::relativeTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RelativeTime::text(seconds), text);
}

void TestCommentCard::relativeTimeUsesTheClockAndTheServerDifference()
{
    auto c = comment(7);
    QVERIFY(c->dtaCreate().isValid());
    RelativeTime::setClock([] { return created.addSecs(100); });
    QCOMPARE(RelativeTime::relativeTimeText(c.get()), QString("1 min"));
    // The service's clock runs an hour ahead of ours.
    Globals::instance()->options()->setServerTimeDifference(3600);
    QCOMPARE(RelativeTime::relativeTimeText(c.get()), QString("1 hr"));
    // Behind: a comment from "the future" is new.
    Globals::instance()->options()->setServerTimeDifference(-3600);
    QCOMPARE(RelativeTime::relativeTimeText(c.get()), QString("just now"));
    QCOMPARE(RelativeTime::relativeTimeText(nullptr), QString());
}

void TestCommentCard::cardMarks_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("starred");
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("inside");
    const QColor white(Qt::white);
    QTest::newRow("read text row") << false << false << false << int(CommentItem::Text) << white;
    QTest::newRow("unread text row")
        << false << true << false << int(CommentItem::Text) << CommentCard::unreadTint;
    QTest::newRow("unread row 1 never tinted")
        << true << true << false << int(CommentItem::Header) << white;
    QTest::newRow("unread bottom row")
        << false << true << false << int(CommentItem::Bottom) << white;
    QTest::newRow("starred text row")
        << false << true << true << int(CommentItem::Text) << CommentCard::starredFill;
    QTest::newRow("starred row 1")
        << true << false << true << int(CommentItem::Header) << CommentCard::starredFill;
}

void TestCommentCard::cardMarks()
{
    QFETCH(bool, first);
    QFETCH(bool, unread);
    QFETCH(bool, starred);
    QFETCH(int, type);
    QFETCH(QColor, inside);
    CardSlice slice;
    slice.first = first;
    slice.radius = uiMetric(1) + uiMetric(3);
    slice.band = QRect(0, 0, 300, 80);
    slice.card = QRect(20, 10, 260, 60);
    slice.bubble = QRect(30, 10, 200, 60);
    slice.info.firstRow = first;
    slice.info.unread = unread;
    slice.info.starred = starred;
    slice.info.item.type = type;
    slice.info.content = slice.card;
    QImage image = canvas(slice.band.size());
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        CommentCard::drawCard(slice, &painter);
    }
    QCOMPARE(image.pixelColor(150, 40), inside);
    // The soft shadow beside the card: neither clear nor opaque.
    const int shadowAlpha = image.pixelColor(20 - uiMetric(3), 40).alpha();
    QVERIFY2(shadowAlpha > 0 && shadowAlpha < 128, qPrintable(QString::number(shadowAlpha)));
    QCOMPARE(image.pixelColor(0, 40).alpha(), 0);
    const QRect starBox(20 + uiMetric(10), 10, 30, 60);
    const int starPixels = countPixels(
        image, starBox, [](QColor c) { return c.red() > 150 && c.green() < 120 && c.blue() < 80; });
    QCOMPARE(starPixels > 0, starred);
}

void TestCommentCard::cardShapes_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("last");
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("whiteAtTop");      // just below K's top edge
    QTest::addColumn<bool>("whiteBelowCurve"); // 2r + 3 below K's top
    QTest::newRow("middle") << false << false << false << true << true;
    QTest::newRow("row 1: rounded top, metric 10 lower") << true << false << false << false << true;
    QTest::newRow("last row: rounded bottom") << false << true << false << true << false;
    QTest::newRow("single row takes the last shape") << true << true << false << true << false;
    QTest::newRow("row 0 draws no card") << false << false << true << false << false;
}

void TestCommentCard::cardShapes()
{
    QFETCH(bool, first);
    QFETCH(bool, last);
    QFETCH(bool, top);
    QFETCH(bool, whiteAtTop);
    QFETCH(bool, whiteBelowCurve);
    CardSlice slice;
    slice.first = first;
    slice.last = last;
    slice.top = top;
    slice.radius = uiMetric(1) + uiMetric(3);
    slice.band = QRect(0, 0, 300, 80);
    slice.card = QRect(20, 10, 260, 60);
    slice.info.firstRow = first;
    QImage image = canvas(slice.band.size());
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        CommentCard::drawCard(slice, &painter);
    }
    const auto isWhite = [&](int y) { return image.pixelColor(150, y) == QColor(Qt::white); };
    QCOMPARE(isWhite(10 + 1), whiteAtTop);
    QCOMPARE(isWhite(10 + 2 * slice.radius + 3), whiteBelowCurve);
}

void TestCommentCard::composerLineBelowTheLastComment()
{
    TypingComposer composer;
    Globals::instance()->setCommentEditor(&composer);
    CardSlice slice;
    slice.last = true;
    slice.radius = uiMetric(1) + uiMetric(3);
    slice.band = QRect(0, 0, 300, 80);
    slice.card = QRect(20, 10, 260, 60);
    QImage image = canvas(slice.band.size());
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        CommentCard::drawCard(slice, &painter);
    }
    const QColor line(0xde, 0xde, 0xde);
    const int y = 10 + uiMetric(10) - 1;
    QVERIFY(image.pixelColor(150, y) == line || image.pixelColor(150, y + 1) == line);
    // The card reaches below the composer (text area 40 - metric 4).
    QCOMPARE(image.pixelColor(150, 10 + 40 - uiMetric(4)), QColor(Qt::white));
    composer.typing = false;
    QImage plain = canvas(slice.band.size());
    {
        QPainter painter(&plain);
        painter.setPen(Qt::white);
        CommentCard::drawCard(slice, &painter);
    }
    // Without the typing row the card ends 2r below its top, with no line.
    QCOMPARE(plain.pixelColor(150, 12), QColor(Qt::white));
    QVERIFY(plain.pixelColor(150, 10 + 40 - uiMetric(4)) != QColor(Qt::white));
    QCOMPARE(countPixels(plain, plain.rect(), [&](QColor c) { return c == line; }), 0);
}

void TestCommentCard::slicesOfOneShapeAgreeWherePainted_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("whiteY"); // a line inside the card of this shape
    const int radius = uiMetric(1) + uiMetric(3);
    QTest::newRow("middle") << false << false << 40;
    QTest::newRow("first") << true << false << 10 + 2 * radius + 3;
    QTest::newRow("last") << false << true << 12;
}

// Slices are drawn once per shape and reused: the same shape lower down gives the same
// pixels, and a narrower card is drawn narrower, never from the wider one.
void TestCommentCard::slicesOfOneShapeAgreeWherePainted()
{
    QFETCH(bool, first);
    QFETCH(bool, last);
    QFETCH(int, whiteY);
    const auto draw = [&](QImage &image, const QRect &band, const QRect &card) {
        CardSlice slice;
        slice.first = first;
        slice.last = last;
        slice.radius = uiMetric(1) + uiMetric(3);
        slice.band = band;
        slice.card = card;
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        CommentCard::drawCard(slice, &painter);
    };
    QImage image = canvas(QSize(300, 300));
    draw(image, QRect(0, 0, 300, 80), QRect(20, 10, 260, 60));
    draw(image, QRect(0, 100, 300, 80), QRect(20, 110, 260, 60));
    QCOMPARE(image.copy(0, 100, 300, 80), image.copy(0, 0, 300, 80));

    QImage narrow = canvas(QSize(300, 80));
    draw(narrow, QRect(0, 0, 300, 80), QRect(20, 10, 200, 60));
    QCOMPARE(narrow.pixelColor(150, whiteY), QColor(Qt::white));
    QVERIFY(narrow.pixelColor(250, whiteY) != QColor(Qt::white));
    QCOMPARE(image.pixelColor(250, whiteY), QColor(Qt::white));
}

void TestCommentCard::middleSliceAsTheWholeBlurMakesIt_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("ratio");
    // Tall slices are made from the ends of one blurred slice (from 48 device pixels on):
    // heights on both sides of that and of the reference heights.
    for (int height : {1, 23, 47, 48, 49, 53, 71, 72, 73, 77, 128, 180, 333, 511, 512, 517})
        for (double ratio : {1.0, 1.25, 1.5, 2.0})
            QTest::addRow("%d px at %g", height, ratio) << height << ratio;
}

void TestCommentCard::middleSliceAsTheWholeBlurMakesIt()
{
    // A middle row of the card, as the row painter places it.
    QFETCH(int, height);
    QFETCH(double, ratio);
    const QRect row(0, 40, 1200, height);
    const QRect b = CommentRowGeometry::band(row);
    const QRect k = CommentRowGeometry::content(row);
    const QSize pixels(int(std::lround(b.width() * ratio)), int(std::lround(b.height() * ratio)));
    const auto picture = [&] {
        QImage image = canvas(pixels);
        image.setDevicePixelRatio(ratio);
        return image;
    };
    QImage drawn = picture();
    {
        CardSlice slice;
        slice.radius = uiMetric(1) + uiMetric(3);
        slice.band = b;
        slice.card = k;
        slice.ratio = ratio;
        QPainter painter(&drawn);
        painter.translate(-b.topLeft());
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        CommentCard::drawCard(slice, &painter);
    }
    // The slice's look: the white card over the blur of the whole slice in the shadow
    // colour.
    QImage whole = canvas(pixels + QSize(uiMetric(10), uiMetric(10)));
    whole.setDevicePixelRatio(ratio);
    {
        QPainter p(&whole);
        p.translate(-b.topLeft());
        p.fillRect(QRect(QPoint(k.left(), k.top() - uiMetric(10)),
                         QPoint(k.right(), k.bottom() + uiMetric(10))),
                   Qt::white);
    }
    const QImage card = whole.copy();
    QImage shadow = picture();
    {
        QPainter p(&shadow);
        qt_blurImage(&p, whole, uiMetric(9), false, true);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRect(QPoint(0, 0), shadow.size() / ratio), QColor(0, 0, 0, 60));
    }
    QImage expected = picture();
    {
        QPainter p(&expected);
        p.drawImage(QPoint(0, 0), shadow);
        p.drawImage(QPoint(0, 0), card);
    }
    QCOMPARE(drawn.size(), expected.size());
    // At a ratio of 1 the same pixels; at others the blurred half-size picture is drawn
    // back at a scale that depends on its height, so the last lines may differ a little.
    const int tolerance = ratio == 1.0 ? 0 : 2;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            const int difference =
                qMax(qMax(qAbs(qRed(a) - qRed(e)), qAbs(qGreen(a) - qGreen(e))),
                     qMax(qAbs(qBlue(a) - qBlue(e)), qAbs(qAlpha(a) - qAlpha(e))));
            if (difference > tolerance)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 levels apart")
                                     .arg(x)
                                     .arg(y)
                                     .arg(difference)));
        }
    }
}

// A first paint meets rows of many heights: only the first tall middle row of a width
// blurs a shadow, the others are made from it.
void TestCommentCard::newRowHeightsBlurNoShadow()
{
    const auto draw = [](int top, int height) {
        const QRect row(0, top, 1200, height);
        QImage image = canvas(CommentRowGeometry::band(row).size());
        CardSlice slice;
        slice.radius = uiMetric(1) + uiMetric(3);
        slice.band = CommentRowGeometry::band(row);
        slice.card = CommentRowGeometry::content(row);
        QPainter painter(&image);
        painter.translate(-slice.band.topLeft());
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        CommentCard::drawCard(slice, &painter);
        return image;
    };
    // One slice of each oddness.
    draw(0, 300);
    draw(0, 301);
    const int before = CommentCard::shadowBlurs();
    QImage last;
    for (int height = 302; height < 340; ++height)
        last = draw(height * 3, height);
    QCOMPARE(CommentCard::shadowBlurs(), before);
    // The shadow is there: beside the card at its middle, neither clear nor opaque.
    const int alpha = last.pixelColor(uiMetric(10) - uiMetric(3), 170).alpha();
    QVERIFY2(alpha > 0 && alpha < 128, qPrintable(QString::number(alpha)));
}

void TestCommentCard::shortcutsDrawAsTheWholeBlur_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("last");
    QTest::addColumn<bool>("typing");
    QTest::addColumn<int>("height");
    for (int height : {40, 53, 137, 280, 512}) {
        QTest::addRow("first, %d px", height) << true << false << false << height;
        QTest::addRow("last, %d px", height) << false << true << false << height;
        QTest::addRow("last with the typing row, %d px", height) << false << true << true << height;
        QTest::addRow("middle, %d px", height) << false << false << false << height;
    }
}

// The first and last slices blurred without their middle, and tall middle slices drawn
// from the ends of another, give the pixels of the whole slice blurred.
void TestCommentCard::shortcutsDrawAsTheWholeBlur()
{
    QFETCH(bool, first);
    QFETCH(bool, last);
    QFETCH(bool, typing);
    QFETCH(int, height);
    TypingComposer composer;
    composer.typing = typing;
    Globals::instance()->setCommentEditor(&composer);
    const QRect row(0, 40, 1200, height);
    const auto draw = [&](bool shortcuts) {
        CommentCard::setShadowShortcuts(shortcuts);
        CardSlice slice;
        slice.first = first;
        slice.last = last;
        slice.radius = uiMetric(1) + uiMetric(3);
        slice.band = CommentRowGeometry::band(row);
        slice.card = CommentRowGeometry::content(row);
        QImage image = canvas(slice.band.size());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-slice.band.topLeft());
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        CommentCard::drawCard(slice, &painter);
        return image;
    };
    const int blurs = CommentCard::shadowBlurs();
    const QImage whole = draw(false);
    QCOMPARE(CommentCard::shadowBlurs(), blurs + 1);
    const QImage drawn = draw(true);
    CommentCard::setShadowShortcuts(true);
    Globals::instance()->setCommentEditor(nullptr);
    QCOMPARE(drawn.size(), whole.size());
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != whole.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(drawn.pixel(x, y), 8, 16)
                                     .arg(whole.pixel(x, y), 8, 16)));
        }
    }
}

void TestCommentCard::readMarkOnOwnCommentsOnly_data()
{
    QTest::addColumn<int>("author");
    QTest::addColumn<int>("seenBy");
    QTest::addColumn<int>("marks"); // separate strokes of the tick
    QTest::newRow("other user's comment") << 8 << 2 << 0;
    QTest::newRow("own, unseen: one tick") << 7 << 0 << 1;
    QTest::newRow("own, seen: two ticks") << 7 << 1 << 2;
}

void TestCommentCard::readMarkOnOwnCommentsOnly()
{
    QFETCH(int, author);
    QFETCH(int, seenBy);
    QFETCH(int, marks);
    RelativeTime::setClock([] { return created.addSecs(120); });
    auto c = comment(author, seenBy);
    CommentItem item(c.get(), CommentItem::Header);
    const QRect area(0, 0, 400, 60);
    QImage image = canvas(area.size(), Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::red);
    CommentCard::drawHeaderTime(QFontMetrics(font), item, &painter, area);
    // The painter is left as it was.
    QCOMPARE(painter.font().pixelSize(), 15);
    QCOMPARE(painter.pen().color(), QColor(Qt::red));
    painter.end();
    // The time's grey text ends before the mark's box.
    const int markLeft = area.right() - uiMetric(30) - uiMetric(17) + 1;
    const QRect markBox(markLeft, 0, uiMetric(17), uiMetric(33));
    const int grey = countPixels(image, QRect(markLeft - 80, 0, 80, uiMetric(33)), [](QColor c) {
        return c != QColor(Qt::white) && qAbs(c.red() - c.blue()) < 10;
    });
    QVERIFY(grey > 0);
    // Columns of the mark's box holding ink, counted as separate runs.
    int runs = 0;
    bool inRun = false;
    for (int x = markBox.left(); x <= markBox.right(); ++x) {
        const bool ink = countPixels(image, QRect(x, markBox.top(), 1, markBox.height()),
                                     [](QColor c) { return c.blue() > c.red() + 40; }) > 0;
        runs += ink && !inRun ? 1 : 0;
        inRun = ink;
    }
    QCOMPARE(runs > 0, marks > 0);
    if (marks > 0) {
        // The double tick holds more ink than the single one.
        const int ink =
            countPixels(image, markBox, [](QColor c) { return c.blue() > c.red() + 40; });
        QVERIFY(ink > 0);
        static int singleInk = 0;
        if (marks == 1)
            singleInk = ink;
        else
            QVERIFY2(ink > singleInk * 1.3, qPrintable(QString("%1 %2").arg(ink).arg(singleInk)));
    }
}

void TestCommentCard::selectionAcrossRows()
{
    // Three text rows, 30 pixels high each, at y 0, 30, 60 of the viewport, scrolled by 100.
    const QStringList rows{"alpha beta gamma", "delta epsilon", "zeta eta theta"};
    const int scroll = 100;
    QFont font;
    font.setPixelSize(15);
    const QFontMetrics fm(font);
    // From inside "beta" in row 0 to inside "eta" in row 2 (list coordinates).
    const QPoint start(fm.horizontalAdvance("alpha be") + 1, 0 + scroll + 8);
    const QPoint end(fm.horizontalAdvance("zeta e") + 1, 60 + scroll + 8);
    CommentSelection::Texts record;
    record.texts = QStringList{"stale", "stale", "stale", "stale", "stale"};
    QImage image = canvas(QSize(400, 90), Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (int row = 0; row < rows.size(); ++row) {
        const QRect t(0, row * 30, 400, 30);
        painter.setPen(Qt::black);
        painter.drawText(t, Qt::AlignLeft | Qt::AlignTop, rows[row]);
        CommentSelection::paintSelection(&painter, t, rows[row].toHtmlEscaped(), row + 1, start,
                                         end, scroll, &record);
    }
    painter.end();
    QVERIFY(record.collected);
    // Rows above the first selected one and below the last are cleared.
    QCOMPARE(record.texts.value(0), QString());
    QCOMPARE(record.texts.value(1), QString("beta gamma\n"));
    QCOMPARE(record.texts.value(2), QString("delta epsilon\n"));
    QCOMPARE(record.texts.value(3), QString("zeta eta\n"));
    QCOMPARE(record.texts.value(4), QString());
    // The selected words show inverted; "alpha" stays as painted.
    const int alphaRight = fm.horizontalAdvance("alpha");
    const int betaLeft = fm.horizontalAdvance("alpha ");
    const auto dark = [](QColor c) { return c.lightness() < 128; };
    const auto light = [](QColor c) { return c.lightness() >= 128; };
    QVERIFY(countPixels(image, QRect(0, 0, alphaRight, 30), dark) > 0);
    QVERIFY(countPixels(image, QRect(betaLeft + 2, 2, 20, 20), light) <
            countPixels(image, QRect(betaLeft + 2, 2, 20, 20), dark));
}

void TestCommentCard::selectionOfNothingClearsTheRow()
{
    CommentSelection::Texts record;
    record.texts = QStringList{"x", "y"};
    QImage image = canvas(QSize(200, 30), Qt::white);
    const QImage before = image;
    QPainter painter(&image);
    const QPoint at(10, 5);
    CommentSelection::paintSelection(&painter, QRect(0, 0, 200, 30), "words here", 1, at, at, 0,
                                     &record);
    painter.end();
    QCOMPARE(record.texts, (QStringList{"x", QString()}));
    QVERIFY(!record.collected);
    QCOMPARE(image, before);
    // Hostile rows: no document work beyond the row's own HTML.
    CommentSelection::paintSelection(nullptr, QRect(), "", 0, at, at, 0, &record);
    CommentSelection::paintSelection(&painter, QRect(), "", -1, at, at, 0, nullptr);
}

TAVO_TEST_MAIN(TestCommentCard)
#include "tst_commentcard.moc"
