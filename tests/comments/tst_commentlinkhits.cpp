// The link hit test of the comment rows, compared with Qt's anchor lookup on the same
// laid-out document: every letter of a link hits that link, nothing else hits.
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentlink.h"
#include "comments/commentselection.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {

const QRect textRect(30, 40, 160, 2000);

QFont rowFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

QStyleOptionViewItem rowOption()
{
    QStyleOptionViewItem option;
    option.font = rowFont();
    return option;
}

struct Probe
{
    QPoint point; // in the view, like the pointer
    QString expected;
    int line;
};

bool isBlankLetter(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Format || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator;
}

// The middle of every visible letter and a point past the end of every line, with the
// link Qt's own layout finds there.
QList<Probe> probes(const QString &html)
{
    QList<Probe> out;
    std::unique_ptr<QTextDocument> doc(
        CommentSelection::rowDocument(html, textRect.width(), rowFont()));
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    int lineNumber = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QString text = block.text();
        QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i, ++lineNumber) {
            const QTextLine line = lines->lineAt(i);
            const qreal y = origin.y() + line.y() + line.height() / 2;
            for (int c = line.textStart(); c < line.textStart() + line.textLength(); ++c) {
                if (isBlankLetter(text.at(c)))
                    continue;
                const qreal x = origin.x() + (line.cursorToX(c) + line.cursorToX(c + 1)) / 2;
                const QPointF at(x, y);
                out.append({(at + textRect.topLeft()).toPoint(), layout->anchorAt(at), lineNumber});
            }
            if (block.textDirection() != Qt::RightToLeft) {
                const QPointF after(origin.x() + line.naturalTextWidth() + 4, y);
                if (after.x() < textRect.width())
                    out.append({(after + textRect.topLeft()).toPoint(), QString(), lineNumber});
            }
        }
    }
    return out;
}

} // namespace

class TestCommentLinkHits : public QObject
{
    Q_OBJECT
private slots:
    void everyLetterHitsItsLink_data();
    void everyLetterHitsItsLink();
    void rectanglesGoWithTheRowPicture();
    void rebuiltRowAnswersForItsNewText();
};

void TestCommentLinkHits::everyLetterHitsItsLink_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<int>("linesOfFirstLink");

    const QString words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet";
    QTest::newRow("link over three lines")
        << "<div>Intro <a href=\"https://a.test/long\">" + words.left(42) + "</a> end</div>"
        << QStringList{"https://a.test/long"} << 3;
    QTest::newRow("repeated link text")
        << "<div>go <a href=\"https://a.test/1\">go</a> go <a href=\"https://a.test/2\">go</a> "
           "go</div>"
        << QStringList{"https://a.test/1", "https://a.test/2"} << 1;
    QTest::newRow("nested anchors")
        << "<div><a href=\"https://a.test/outer\">out <a href=\"https://a.test/inner\">in</a> "
           "tail</a></div>"
        << QStringList{"https://a.test/outer", "https://a.test/inner"} << 1;
    QTest::newRow("empty anchors")
        << "<div>before <a href=\"https://a.test/empty\"></a> after <a href=\"\">x</a> "
           "<a href=\"https://a.test/ok\">ok</a></div>"
        << QStringList{"https://a.test/ok"} << 1;
    QTest::newRow("formatted link text")
        << "<div><a href=\"https://a.test/b\">bo<b>ld</b> <i>link</i></a> plain</div>"
        << QStringList{"https://a.test/b"} << 1;
    QTest::newRow("right to left")
        << QString::fromUtf8("<div dir=\"rtl\">שלום <a href=\"https://a.test/rtl\">עולם יפה</a> "
                             "סוף</div>")
        << QStringList{"https://a.test/rtl"} << 1;
    QTest::newRow("zero-width text")
        << QString::fromUtf8("<div>a<a href=\"https://a.test/z\">\u200b</a>b "
                             "<a href=\"https://a.test/zw\">x\u200by</a></div>")
        << QStringList{"https://a.test/zw"} << 1;
    QTest::newRow("two paragraphs") << "<p>first <a href=\"https://a.test/p1\">one</a></p><p><a "
                                       "href=\"https://a.test/p2\">two</a> second</p>"
                                    << QStringList{"https://a.test/p1", "https://a.test/p2"} << 1;
}

void TestCommentLinkHits::everyLetterHitsItsLink()
{
    QFETCH(QString, html);
    QFETCH(QStringList, links);
    QFETCH(int, linesOfFirstLink);
    CommentItemCacheDelegate delegate;
    QSignalSpy opened(&delegate, &CommentItemCacheDelegate::commentHyperlinkActivated);
    CommentItem item;
    item.type = CommentItem::Text;
    item.html = html;
    const CommentRowLinks table = extractCommentLinks(html);
    const QStyleOptionViewItem option = rowOption();

    QSet<QString> hitLinks;
    QSet<int> linesOfFirst;
    const QList<Probe> all = probes(html);
    QVERIFY(!all.isEmpty());
    for (const Probe &p : all) {
        opened.clear();
        const bool hit = delegate.hitTestLinks(textRect, table, p.point, true, option, item, 3);
        const QString got =
            hit && !opened.isEmpty() ? opened.first().first().toString() : QString();
        QVERIFY2(got == p.expected, qPrintable(QStringLiteral("at %1,%2: got '%3', Qt finds '%4'")
                                                   .arg(p.point.x())
                                                   .arg(p.point.y())
                                                   .arg(got, p.expected)));
        QCOMPARE(opened.size(), hit ? 1 : 0);
        if (hit)
            hitLinks.insert(got);
        if (got == links.first())
            linesOfFirst.insert(p.line);
    }
    QCOMPARE(QSet<QString>(links.begin(), links.end()), hitLinks);
    QCOMPARE(linesOfFirst.size(), linesOfFirstLink);
    // Without the emit flag the same test says yes and emits nothing.
    opened.clear();
    for (const Probe &p : all)
        delegate.hitTestLinks(textRect, table, p.point, false, option, item, 3);
    QVERIFY(opened.isEmpty());
}

void TestCommentLinkHits::rectanglesGoWithTheRowPicture()
{
    CommentItemCacheDelegate delegate;
    CommentItem item;
    item.type = CommentItem::Text;
    item.html = "<div><a href=\"https://a.test/x\">link</a></div>";
    const CommentRowLinks table = extractCommentLinks(item.html);
    const QPoint onLink = textRect.topLeft() + QPoint(5, 8);
    QVERIFY(delegate.hitTestLinks(textRect, table, onLink, false, rowOption(), item, 4));
    QVERIFY(delegate.hasLinkRects(4));
    delegate.invalidateComment(4);
    QVERIFY(!delegate.hasLinkRects(4));
    QVERIFY(delegate.hitTestLinks(textRect, table, onLink, false, rowOption(), item, 4));
    delegate.clearCaches();
    QVERIFY(!delegate.hasLinkRects(4));
}

void TestCommentLinkHits::rebuiltRowAnswersForItsNewText()
{
    CommentItemCacheDelegate delegate;
    QSignalSpy opened(&delegate, &CommentItemCacheDelegate::commentHyperlinkActivated);
    CommentItem item;
    item.type = CommentItem::Text;
    item.html = "<div><a href=\"https://a.test/old\">first</a> words here</div>";
    const QPoint onFirstWord = textRect.topLeft() + QPoint(8, 8);
    QVERIFY(delegate.hitTestLinks(textRect, extractCommentLinks(item.html), onFirstWord, true,
                                  rowOption(), item, 2));
    // The same row number now holds another text: its own links answer, not the kept ones.
    item.html = "<div>words here <a href=\"https://a.test/new\">first</a></div>";
    QVERIFY(!delegate.hitTestLinks(textRect, extractCommentLinks(item.html), onFirstWord, true,
                                   rowOption(), item, 2));
    // A table that no longer fits the text (built for another body) finds nothing.
    const CommentRowLinks stale =
        extractCommentLinks("<div><a href=\"https://a.test/stale\">words</a></div>");
    QVERIFY(!delegate.hitTestLinks(textRect, stale, onFirstWord, true, rowOption(), item, 2));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("https://a.test/old"));
}

TAVO_TEST_MAIN(TestCommentLinkHits)
#include "tst_commentlinkhits.moc"
