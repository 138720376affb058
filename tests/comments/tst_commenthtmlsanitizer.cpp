#include "comments/commenthtmlsanitizer.h"
#include "comments/safetextdocument.h"
#include "kits/qgumbodocument.h"

#include "processrunner.h"

#include <QElapsedTimer>
#include <QtTest>
#include "testmain.h"

class TestCommentHtmlSanitizer : public QObject
{
    Q_OBJECT
private slots:
    void keepsOnlyTheAllowedForms_data();
    void keepsOnlyTheAllowedForms();
    void nestingIsCutAtDepth64();
    void oversizedInputBecomesEscapedText();
    void oddCharactersSurvive();
    void linkAddresses_data();
    void linkAddresses();
    void safeDocumentLoadsNothing();
};

void TestCommentHtmlSanitizer::keepsOnlyTheAllowedForms_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const QString &in, const QString &out) {
        QTest::newRow(name) << in << out;
    };
    row("allowed tree stays", "<div class=\"a\" data-uid=\"u1\"><b>x</b><br><i>y</i></div>",
        "<div class=\"a\" data-uid=\"u1\"><b>x</b><br /><i>y</i></div>");
    row("separator", "<div contenteditable=\"false\"><hr /></div>",
        "<div contenteditable=\"false\"><hr /></div>");
    row("other attributes go", "<div style=\"color:red\" onclick=\"x()\" id=\"k\">t</div>", "<div>t</div>");
    row("script and style dropped with content",
        "<div>a<script>alert(1)</script><style>@import url(file:///etc/passwd);</style>b</div>",
        "<div>ab</div>");
    row("head content dropped", "<head><title>T</title><link rel=stylesheet href=\"file:///x\"></head>"
        "<body><div>x</div></body>", "<div>x</div>");
    row("link element and picture unwrapped to nothing",
        "<div><link rel=stylesheet href=\"file:///tmp/fifo\"><img src=\"file:///dev/zero\">t</div>",
        "<div>t</div>");
    row("unknown elements unwrapped", "<div><font color=red>a<table><tr><td>b</td></tr></table></font></div>",
        "<div>ab</div>");
    row("http link", "<a href=\"https://a.test/?q=1&amp;r=2\" class=\"bu-file\" data-id=\"4\">f</a>",
        "<a href=\"https://a.test/?q=1&amp;r=2\" class=\"bu-file\" data-id=\"4\">f</a>");
    row("javascript link loses its address", "<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>");
    row("file and data links lose their address",
        "<a href=\"file:///etc/passwd\">f</a><a href=\"data:text/html,x\">d</a>", "<a>f</a><a>d</a>");
    row("href only on links", "<div href=\"https://a.test\">x</div>", "<div>x</div>");
    row("text and attributes escaped", "<div data-id='\"&gt;&lt;img'>a &lt;b&gt; &amp; \"c\"</div>",
        "<div data-id=\"&quot;&gt;&lt;img\">a &lt;b&gt; &amp; \"c\"</div>");
    row("paragraph made inside a paragraph through a table",
        "<p>a<table><tr><td><p>b</p><div>c</div></td></tr></table></p>", "<p>abc</p>");
    row("link inside a link", "<a href=\"http://x\">a<table><td><a href=\"http://y\">b</a></table></a>",
        "<a href=\"http://x\">ab</a>");
    row("heading directly in a heading", "<h1>a<table><td><h2>b</h2></table></h1>", "<h1>ab</h1>");
    row("list item in a list item", "<li>a<table><td><li>b</li></table></li>", "<li>ab</li>");
    row("leading blanks go", "<body> \n <b>x</b> </body>", "<b>x</b> ");
    row("pre keeps its leading line feed", "<pre>\n\nx</pre>", "<pre>\n\nx</pre>");
    row("svg elements unwrapped", "<svg><a href=\"http://x\">s</a><style>y</style></svg>", "s");
    row("template dropped", "<div><template><b>t</b></template>x</div>", "<div>x</div>");
    row("comments dropped", "<div><!-- <b> -->x</div>", "<div>x</div>");
}

void TestCommentHtmlSanitizer::keepsOnlyTheAllowedForms()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    const QString once = sanitizeCommentHtml(html);
    QCOMPARE(once, expected);
    QCOMPARE(sanitizeCommentHtml(once), once);
}

void TestCommentHtmlSanitizer::nestingIsCutAtDepth64()
{
    QElapsedTimer timer;
    timer.start();
    const QString html = QString("<div>").repeated(10000) + "deep" + QString("</div>").repeated(10000);
    const QString once = sanitizeCommentHtml(html);
    // A guard against parsing every level; grows with the machine's time scale.
    QVERIFY2(timer.elapsed() < scaledMs(5000), qPrintable(QString::number(timer.elapsed())));
    QVERIFY(once.contains("deep"));
    QVERIFY(once.count("<div>") <= 64);
    QCOMPARE(sanitizeCommentHtml(once), once);

    // Within the tag limit the tree is really parsed, and cut.
    const QString parsed = sanitizeCommentHtml(QString("<span>").repeated(200) + "x");
    QCOMPARE(parsed.count("<span>"), 64);
    QCOMPARE(sanitizeCommentHtml(parsed), parsed);
}

void TestCommentHtmlSanitizer::oversizedInputBecomesEscapedText()
{
    const QString huge = "<div><b>" + QString("x").repeated(5 * 1024 * 1024) + "</b></div>";
    QElapsedTimer timer;
    timer.start();
    const QString once = sanitizeCommentHtml(huge);
    // A guard against parsing the whole input; grows with the machine's time scale.
    QVERIFY(timer.elapsed() < scaledMs(5000));
    QVERIFY(once.startsWith("&lt;div&gt;&lt;b&gt;xxx"));
    QVERIFY(once.size() <= 64 * 1024 + 64);
    QCOMPARE(sanitizeCommentHtml(once), once);
}

void TestCommentHtmlSanitizer::oddCharactersSurvive()
{
    const QString html = QString("<div>a") + QChar(0) + "b" + QChar(0xD800) + "c" + QChar(0xDC00)
                         + "&#13;&#0;&#24;" + QChar(6) + "&#x85;</div>";
    const QString once = sanitizeCommentHtml(html);
    QVERIFY(once.startsWith("<div>a"));
    QVERIFY(!once.contains(QChar(0)));
    // Control characters, however written, come out as a parser would read them.
    QVERIFY(!once.contains(QChar(0x18)));
    QVERIFY(!once.contains(QChar(6)));
    QCOMPARE(sanitizeCommentHtml(once), once);
}

void TestCommentHtmlSanitizer::linkAddresses_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("https") << "https://a.test/x" << true << "https://a.test/x";
    QTest::newRow("upper-case scheme, blanks around") << "  HTTP://a.test \n" << true << "HTTP://a.test";
    QTest::newRow("mailto") << "mailto:me@a.test" << true << "mailto:me@a.test";
    QTest::newRow("scheme split by a tab") << "ht\ttp://a.test" << true << "http://a.test";
    QTest::newRow("javascript split by a line feed") << "java\nscript:alert(1)" << false << "";
    QTest::newRow("control before javascript") << QString(QChar(1)) + "javascript:x" << false << "";
    QTest::newRow("relative") << "/etc/passwd" << false << "";
    QTest::newRow("file") << "file:///etc/passwd" << false << "";
    QTest::newRow("data") << "data:text/html;base64,PGI+" << false << "";
}

void TestCommentHtmlSanitizer::linkAddresses()
{
    QFETCH(QString, href);
    QFETCH(bool, allowed);
    QFETCH(QString, cleaned);
    QString got;
    QCOMPARE(isAllowedLinkAddress(href, &got), allowed);
    if (allowed)
        QCOMPARE(got, cleaned);
}

// The safe document is handed the raw forms: none of them makes it load anything.
void TestCommentHtmlSanitizer::safeDocumentLoadsNothing()
{
    class Probe : public SafeTextDocument
    {
    public:
        int asked = 0;
        QVariant loadResource(int type, const QUrl &name) override
        {
            ++asked;
            const QVariant v = SafeTextDocument::loadResource(type, name);
            if (v.isValid())
                ++answered;
            return v;
        }
        int answered = 0;
    };
    QTemporaryDir dir;
    QFile css(dir.filePath("a.css"));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("div { color: red }");
    css.close();
    const QString url = QUrl::fromLocalFile(css.fileName()).toString();
    Probe probe;
    probe.setHtml("<html><head><link rel=\"stylesheet\" href=\"" + url + "\"><style>@import url(" + url
                  + ");</style></head><body><img src=\"" + url + "\"><div>t</div></body></html>");
    QVERIFY(probe.asked > 0);
    QCOMPARE(probe.answered, 0);
    QCOMPARE(SafeTextDocument::visibleText("<div><br /></div>"), QString("\n"));
}

TAVO_TEST_MAIN(TestCommentHtmlSanitizer)
#include "tst_commenthtmlsanitizer.moc"
