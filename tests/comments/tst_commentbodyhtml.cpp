#include "comments/attachmentinfo.h"
#include "comments/commentbodyhtml.h"
#include "kits/qgumbodocument.h"

#include "processrunner.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>
#include "testmain.h"

namespace {

// The body's top-level elements as written.
QStringList topLevel(const QString &html)
{
    QStringList out;
    const QGumboDocument doc = QGumboDocument::parse(html);
    for (const QGumboNode &n : doc.body().childNodes()) {
        if (n.isElement())
            out << n.outerHtml();
        else if (n.isText() && !n.text().trimmed().isEmpty())
            out << "TEXT:" + n.text();
    }
    return out;
}

AttachmentInfo picture(const QString &url, const QString &caption)
{
    AttachmentInfo info;
    info.id = 42;
    info.mediumUrl = url;
    info.mediumWidth = 300;
    info.mediumHeight = 200;
    info.caption = caption;
    info.isImage = true;
    return info;
}

// The empty-line steps as first written with regular expressions; fine on short input.
QString leadingByPattern(QString result)
{
    static const QRegularExpression r1(
        "(<body[^<>]+>)\\s*(<p[^<>]+>)\\s*(\\s+|(<br \\/>)+)+\\s*(<\\/p>)?\\s*");
    for (QRegularExpressionMatch m = r1.match(result); m.hasMatch(); m = r1.match(result)) {
        const QString whole = m.captured(0);
        QString replacement = m.captured(1);
        if (!whole.contains("</p>"))
            replacement += m.captured(2);
        result.replace(m.capturedStart(0), m.capturedLength(0), replacement);
    }
    return result;
}

QString trailingByPattern(QString result)
{
    static const QRegularExpression r2(
        "\\s*(<p[^<>]+>)?\\s*(\\s+|(<br\\s*\\/>)+)+\\s*<\\/p>\\s*<\\/body>");
    static const QRegularExpression p("<p[^<>]+>");
    for (QRegularExpressionMatch m = r2.match(result); m.hasMatch(); m = r2.match(result)) {
        const QString whole = m.captured(0);
        const QString replacement = p.match(whole).hasMatch() ? "</body>" : "</p></body>";
        result.replace(m.capturedStart(0), m.capturedLength(0), replacement);
    }
    return result;
}

} // namespace

class TestCommentBodyHtml : public QObject
{
    Q_OBJECT
private slots:
    void bodyFromRealExports_data();
    void bodyFromRealExports();
    void valuesReadBackUnchanged();
    void templatesAreFilledInOnePass();
    void linesToDivs_data();
    void linesToDivs();
    void emptyLineStepsMatchTheirPatterns();
    void longRunsOfBlanksTakeLinearTime();
    void sendingAddsAttachmentsAndMarksSeparators();
    void attachmentRecordReadsTheReply();
};

void TestCommentBodyHtml::bodyFromRealExports_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("divs");
    const QString pic = CommentBodyHtml::inlineImageHtml(picture("https://a.test/m.png", ""), "");
    QTest::newRow("two lines, an empty one between")
        << "a\n\nb" << QStringList{"<div>a</div>", "<div><br /></div>", "<div>b</div>"};
    QTest::newRow("outer empty lines and blanks dropped")
        << "\n\n  a  \n b\n\n\n" << QStringList{"<div>a  </div>", "<div> b</div>"};
    QTest::newRow("separator") << "rule" << QStringList{"<div>a</div>", "<div><hr /></div>", "<div>b</div>"};
    QTest::newRow("text then a picture") << "picture" << QStringList{"<div>text</div>", pic};
    QTest::newRow("a picture alone") << "picture alone" << QStringList{pic};
    QTest::newRow("only blanks") << "\n   \n" << QStringList{};
}

void TestCommentBodyHtml::bodyFromRealExports()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, divs);
    QTextEdit edit;
    QMap<QString, QString> markers;
    const QString marker = "#marker-1#";
    markers[marker] = CommentBodyHtml::inlineImageHtml(picture("https://a.test/m.png", ""), "");
    if (kind == "rule") {
        edit.setHtml("<p>a</p><hr /><p>b</p>");
    } else if (kind == "picture") {
        edit.setPlainText("text" + marker);
    } else if (kind == "picture alone") {
        edit.setPlainText(marker);
    } else {
        edit.setPlainText(kind);
    }
    const QString exported = edit.toHtml();
    const QString body = CommentBodyHtml::pipeline(exported, markers);
    QVERIFY2(body.startsWith(exported.left(exported.indexOf("<body"))), qPrintable(body));
    QCOMPARE(topLevel(body), divs);
}

void TestCommentBodyHtml::valuesReadBackUnchanged()
{
    const QString caption = "a<b & \"c\" 'd'";
    const QString url = "https://a.test/x.png?\"><img src=x onerror=alert(1)>";
    AttachmentInfo info = picture(url, caption);
    info.fileUrl = "https://a.test/v.mp4?a=1&b=\"2\"";
    info.mimeType = "video/mp4\"";
    info.name = "<b>name</b>.txt";
    const QString html = CommentBodyHtml::imageAttachmentHtml(info) + CommentBodyHtml::videoAttachmentHtml(info)
                         + CommentBodyHtml::fileAttachmentHtml(info);
    const QGumboDocument doc = QGumboDocument::parse(html);
    const QGumboNode body = doc.body();
    QCOMPARE(body.childElements().size(), 3);
    QCOMPARE(body.firstWithClass("bu-image").attribute("src"), url);
    const QGumboNode imageCaption = body.firstWithClass("bu-image-comment");
    QCOMPARE(imageCaption.childNodes().value(0).text(), caption);
    QCOMPARE(body.firstWithClass("bu-video-comment").childNodes().value(0).text(), caption);
    QCOMPARE(body.firstWithClass("bu-video-fallback-link").attribute("href"), info.fileUrl);
    QCOMPARE(body.firstWithClass("bu-video-fallback-img").attribute("src"), url);
    const QGumboNode file = body.firstWithClass("bu-file");
    QCOMPARE(file.attribute("href"), info.fileUrl);
    QCOMPARE(file.childNodes().value(0).text(), info.name);
    QCOMPARE(file.attribute("data-id"), QString("42"));
    // Nothing the values brought in became an element.
    QCOMPARE(body.firstWithClass("bu-image-wrapper").childElements().size(), 2);
}

void TestCommentBodyHtml::templatesAreFilledInOnePass()
{
    AttachmentInfo info = picture("https://a.test/a%20%1b%5.png", "%2 caption %1");
    info.fileUrl = "https://a.test/f%20%1.bin";
    info.name = "%3.txt";
    info.id = 7;
    QCOMPARE(CommentBodyHtml::imageAttachmentHtml(info),
             QString("<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"7\" "
                     "src=\"https://a.test/a%20%1b%5.png\" width=\"300\" height=\"200\" "
                     "alt=\"Screenshot-7\" /><div class=\"bu-image-comment\">%2 caption %1</div></div>\n"));
    QCOMPARE(CommentBodyHtml::fileAttachmentHtml(info),
             QString("<div><a href=\"https://a.test/f%20%1.bin\" class=\"bu-file\" data-id=\"7\">%3.txt</a></div>\n"));
    info.caption.clear();
    QVERIFY(CommentBodyHtml::inlineImageHtml(info, "").endsWith("alt=\"Screenshot-7\" /> </div>"));
    info.fileWidth = 1920;
    info.fileHeight = 1080;
    info.mimeType = "video/mp4";
    const QString video = CommentBodyHtml::videoAttachmentHtml(info);
    QVERIFY(video.contains("width=\"1920\" height=\"[1080]\"><source type=\"video/mp4\" src=\"https://a.test/f%20%1.bin\" />"));
    QVERIFY(video.endsWith("</video></div>\n"));
    QVERIFY(CommentBodyHtml::inlineVideoHtml(info, "cap").contains("<source type=\"video/mp4\"src="));
    QVERIFY(!CommentBodyHtml::inlineVideoHtml(info, "cap").endsWith('\n'));
}

void TestCommentBodyHtml::linesToDivs_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("divs");
    const QString t = "<div class=\"bu-image-wrapper\"><img /><div class=\"bu-image-comment\">c</div></div>";
    QTest::newRow("text") << "hello &amp; you" << "<div>hello &amp; you</div>";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("line breaks") << "a<br />b<br/>" << "<div>a</div><div><br /></div><div>b</div><div><br /></div>";
    QTest::newRow("template alone") << t << t;
    QTest::newRow("text before a template") << "text " + t << "<div>text </div>" + t;
    QTest::newRow("two templates with text between") << t + "mid" + t << t + "<div>mid</div>" + t;
    QTest::newRow("rule") << "<hr />" << "<div><hr /></div>";
}

void TestCommentBodyHtml::linesToDivs()
{
    QFETCH(QString, line);
    QFETCH(QString, divs);
    QCOMPARE(CommentBodyHtml::plainTextToDivs(line), divs);
}

void TestCommentBodyHtml::emptyLineStepsMatchTheirPatterns()
{
    const QStringList pieces{"<body x>", "<body>", "<p a>", "<p>", "<pre b>", "</p>", "<br />",
                             "<br/>",    "<br  />", " ",   "\n",  "\t",      "x",   "</body>",
                             "<",        ">",       "/>",  "<br"};
    QRandomGenerator random(4711);
    for (int round = 0; round < 20000; ++round) {
        QString s;
        const int n = random.bounded(1, 14);
        for (int i = 0; i < n; ++i)
            s += pieces.at(random.bounded(pieces.size()));
        QCOMPARE(CommentBodyHtml::removeLeadingEmptyLines(s), leadingByPattern(s));
        QCOMPARE(CommentBodyHtml::removeTrailingEmptyLines(s), trailingByPattern(s));
    }
}

void TestCommentBodyHtml::longRunsOfBlanksTakeLinearTime()
{
    const QString empty = "<p style=\"margin:0px;\"><br /></p>\n";
    const QString blanks = QString(" ").repeated(200000);
    const QString html = "<html><head></head><body style=\"font-size:9pt;\">\n" + empty.repeated(20000)
                         + "<p style=\"margin:0px;\">" + blanks + "a" + blanks + "</p>\n"
                         + empty.repeated(20000) + "<p style=\"x\">" + blanks + "<br />" + blanks
                         + "</p>\n</body></html>";
    QElapsedTimer timer;
    timer.start();
    const QString body = CommentBodyHtml::pipeline(html, {});
    // Quadratic work on these runs takes minutes; the bound grows with the machine's time scale.
    QVERIFY2(timer.elapsed() < scaledMs(3000), qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(topLevel(body), QStringList{"<div>a</div>"});
}

void TestCommentBodyHtml::sendingAddsAttachmentsAndMarksSeparators()
{
    const QString body = "<html><body><div>a</div><div><hr /></div></body></html>";
    AttachmentInfo file;
    file.id = 5;
    file.fileUrl = "https://a.test/f";
    file.name = "f.txt";
    const QString sent = CommentBodyHtml::assembleForSending(body, "a", {picture("https://a.test/p", ""), file});
    QCOMPARE(topLevel(sent).size(), 4);
    QVERIFY(sent.contains("<div contenteditable=\"false\"><hr /></div>"));
    QVERIFY(sent.indexOf("bu-image-wrapper") < sent.indexOf("bu-file"));
    QVERIFY(sent.endsWith("</a></div>\n</body></html>"));
    QVERIFY(CommentBodyHtml::assembleForSending("<html><body></body></html>", "", {}).isEmpty());
    QVERIFY(!CommentBodyHtml::assembleForSending("<html><body></body></html>", "", {file}).isEmpty());
}

void TestCommentBodyHtml::attachmentRecordReadsTheReply()
{
    QCOMPARE(AttachmentInfo("/home/u/pics/a b.png", nullptr).name, QString("a b.png"));
    QCOMPARE(AttachmentInfo("plain.txt", nullptr).name, QString("plain.txt"));
    AttachmentInfo info;
    QCOMPARE(info.id, -1);
    info.readReply(QJsonDocument::fromJson(R"({"id": 12, "mime_type": "image/png", "is_image": true,
        "is_audio": false, "info": {"file": {"url": "https://a.test/f", "sizes": {"w": 640, "h": 480}},
        "medium": {"url": "https://a.test/m", "sizes": {"w": 320}}}})").object());
    QCOMPARE(info.id, 12);
    QCOMPARE(info.fileUrl, QString("https://a.test/f"));
    QCOMPARE(info.mediumUrl, QString("https://a.test/m"));
    QCOMPARE(info.mimeType, QString("image/png"));
    QCOMPARE(info.fileWidth, 640);
    QCOMPARE(info.fileHeight, 480);
    QCOMPARE(info.mediumWidth, 320);
    QCOMPARE(info.mediumHeight, -1);
    QVERIFY(info.isImage);
    QVERIFY(!info.isVideo);
    AttachmentInfo empty;
    empty.readReply(QJsonObject());
    QCOMPARE(empty.id, -1);
    QCOMPARE(empty.fileWidth, -1);
    QVERIFY(empty.fileUrl.isEmpty());
}

TAVO_TEST_MAIN(TestCommentBodyHtml)
#include "tst_commentbodyhtml.moc"
