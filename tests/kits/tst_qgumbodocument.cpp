#include "kits/qgumbodocument.h"

#include <QtTest>
#include "testmain.h"

class TestQGumboDocument : public QObject
{
    Q_OBJECT
private slots:
    void outerHtmlIsTheSourceText_data();
    void outerHtmlIsTheSourceText();
    void classesAreWholeNames();
    void deepDocumentsAreWalkedWithoutRecursion();
    void textAndAttributes();
};

void TestQGumboDocument::outerHtmlIsTheSourceText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("outer");
    QTest::newRow("self-closing rule kept as written")
        << "<div contenteditable=\"false\"><hr /></div><div><hr></div>"
        << QStringList{"<div contenteditable=\"false\"><hr /></div>", "<div><hr></div>"};
    QTest::newRow("upper-case and odd blanks")
        << "<DIV  class = 'a' >x</DIV >" << QStringList{"<DIV  class = 'a' >x</DIV >"};
    QTest::newRow("never closed") << "<div>a<b>b" << QStringList{"<div>a<b>b"};
    QTest::newRow("closed by its parent's end tag")
        << "<div><p>a</div><div>b</div>" << QStringList{"<div><p>a</div>", "<div>b</div>"};
    QTest::newRow("multi-byte text") << "<div>ä€𝄞</div><div>z</div>"
                                     << QStringList{"<div>ä€𝄞</div>", "<div>z</div>"};
}

void TestQGumboDocument::outerHtmlIsTheSourceText()
{
    QFETCH(QString, html);
    QFETCH(QStringList, outer);
    const QGumboDocument doc = QGumboDocument::parse(html);
    QStringList got;
    for (const QGumboNode &n : doc.body().childElements())
        got << n.outerHtml();
    QCOMPARE(got, outer);
}

void TestQGumboDocument::classesAreWholeNames()
{
    const QGumboDocument doc = QGumboDocument::parse(
        "<div class=\"bu-image-wrapper x\"><img class=\" BU-IMAGE\tother \" data-id=\"3\"></div>"
        "<div class=\"bu-image-wrapper\"></div>");
    const QList<QGumboNode> divs = doc.body().childElements();
    QCOMPARE(divs.size(), 2);
    QVERIFY(divs[0].hasClass("bu-image-wrapper"));
    QVERIFY(divs[0].hasClass("bu-image"));
    QCOMPARE(divs[0].firstWithClass("bu-image").attribute("data-id"), QString("3"));
    QVERIFY(!divs[1].hasClass("bu-image"));
    QVERIFY(!divs[1].hasClass("bu-image-wrap"));
    QCOMPARE(divs[0].firstWithClass("bu-image").classList(), (QStringList{"BU-IMAGE", "other"}));
}

void TestQGumboDocument::deepDocumentsAreWalkedWithoutRecursion()
{
    const QString html = QString("<span>").repeated(5000) + "x";
    const QGumboDocument doc = QGumboDocument::parse(html);
    QVERIFY(doc.body().elementsAndSelf().size() > 5000);
}

void TestQGumboDocument::textAndAttributes()
{
    const QGumboDocument doc =
        QGumboDocument::parse("<a HREF=\"x&amp;y\" href=\"second\" data-id=7>t &lt; u</a>");
    const QGumboNode a = doc.body().childElements().value(0);
    QCOMPARE(a.tagName(), QString("a"));
    QCOMPARE(a.attribute("href"), QString("x&y"));
    QCOMPARE(a.attributes().size(), 2);
    QCOMPARE(a.childNodes().value(0).text(), QString("t < u"));
    QVERIFY(!a.hasAttribute("class"));
}

TAVO_TEST_GUILESS_MAIN(TestQGumboDocument)
#include "tst_qgumbodocument.moc"
