#include "app/globals.h"
#include "comments/commentsmodel.h"
#include "comments/linkifier.h"
#include "messagecapture.h"

#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {

QString writeModule(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(body.toUtf8());
    return f.fileName();
}

} // namespace

class TestLinkifier : public QObject
{
    Q_OBJECT
private slots:
    void addressesBecomeLinks_data();
    void addressesBecomeLinks();
    void schemeBeforeAnAnchorMovesInside();
    void failingScriptsLeaveTheText_data();
    void failingScriptsLeaveTheText();
    void textWithoutAddressSparesTheScript_data();
    void textWithoutAddressSparesTheScript();
    void missingScriptIsReportedOnce();
    void longTextsAreLeftAlone();
    void manyTextsInOneCall();
    void warmUpRunsTheScriptAndKeepsNothing();
    void engineGoesWithTheServices();
};

void TestLinkifier::addressesBecomeLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("linked");
    QTest::newRow("address with a scheme") << "see https://a.test/x?y=1"
                                           << "see <a href=\"https://a.test/x?y=1\">https://a.test/x?y=1</a>";
    QTest::newRow("bare host name") << "a.test" << "a.test";
    QTest::newRow("e-mail address") << "me@a.test" << "me@a.test";
    QTest::newRow("mention, hashtag, telephone") << "@me #tag +1 555 123 4567" << "@me #tag +1 555 123 4567";
    QTest::newRow("existing anchor left alone") << "<a href=\"https://a.test\">https://a.test</a>"
                                                << "<a href=\"https://a.test\">https://a.test</a>";
    QTest::newRow("inside markup") << "<div><b>http://10.0.0.1/x</b></div>"
                                   << "<div><b><a href=\"http://10.0.0.1/x\">http://10.0.0.1/x</a></b></div>";
}

void TestLinkifier::addressesBecomeLinks()
{
    QFETCH(QString, text);
    QFETCH(QString, linked);
    QCOMPARE(CommentsModel::linkify(text), linked);
}

void TestLinkifier::schemeBeforeAnAnchorMovesInside()
{
    QTemporaryDir dir;
    const QString path = writeModule(
        dir, "fixed.mjs", "export function linkify(t) { return 'see https:<a href=\"//a.test\">a.test</a>'; }");
    Linkifier linkifier(path);
    QCOMPARE(linkifier.linkify("x:"), QString("see <a href=\"https://a.test\">a.test</a>"));
}

void TestLinkifier::failingScriptsLeaveTheText_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("throws") << "export function linkify(t) { throw new Error('no'); }";
    QTest::newRow("not a string") << "export function linkify(t) { return 42; }";
    QTest::newRow("no function") << "export var linkify = 3;";
    QTest::newRow("syntax error") << "export function linkify(t) { return t.; }";
}

void TestLinkifier::failingScriptsLeaveTheText()
{
    QFETCH(QString, script);
    QTemporaryDir dir;
    Linkifier linkifier(writeModule(dir, "bad.mjs", script));
    QCOMPARE(linkifier.linkify("see https://a.test"), QString("see https://a.test"));
    QCOMPARE(linkifier.linkify("again"), QString("again"));
}

void TestLinkifier::textWithoutAddressSparesTheScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("candidate");
    QTest::newRow("words") << "no address here" << false;
    QTest::newRow("addresses only inside tags") << "See <a href=\"https://a.test\">the guide</a>." << false;
    QTest::newRow("scheme in text") << "<b>see https://a.test</b>" << true;
    QTest::newRow("IPv4 address") << "host 10.0.0.1 is up" << true;
    QTest::newRow("less-than sign as text") << "a < b: c" << true;
    QTest::newRow("unclosed tag") << "<a href=x" << true;
}

void TestLinkifier::textWithoutAddressSparesTheScript()
{
    QFETCH(QString, text);
    QFETCH(bool, candidate);
    QCOMPARE(Linkifier::mayHoldAddress(text), candidate);
    // A script that marks every text it sees shows whether it was asked.
    QTemporaryDir dir;
    Linkifier linkifier(writeModule(dir, "mark.mjs", "export function linkify(t) { return '[' + t + ']'; }"));
    QCOMPARE(linkifier.linkify(text), candidate ? "[" + text + "]" : text);
    QCOMPARE(linkifier.linkify(text), candidate ? "[" + text + "]" : text);
}

void TestLinkifier::manyTextsInOneCall()
{
    // The texts asked together come back as asked one by one, from one call.
    QStringList texts;
    for (int i = 0; i < 300; ++i)
        texts << QString("<div>build %1 at https://ci.test/b/%1 and 10.0.0.%2</div>").arg(i).arg(i % 200);
    texts << "no address" << "<div><a href=\"https://a.test\">https://a.test</a></div>";
    Linkifier one;
    QStringList expected;
    for (const QString &text : texts)
        expected << one.linkify(text);
    Linkifier many;
    many.linkifyAll(texts);
    QStringList got;
    for (const QString &text : texts)
        got << many.linkify(text);
    QCOMPARE(got, expected);
    QVERIFY(got.at(7).contains("<a href=\"https://ci.test/b/7\">"));

    // Texts asked together are answered from that call afterwards.
    QTemporaryDir dir;
    Linkifier counted(writeModule(
        dir, "count.mjs", "var n = 0; export function linkify(t) { n++; return t + '#' + n; }"));
    counted.linkifyAll({"a: 1", "b: 2", "c: 3"});
    QCOMPARE(counted.linkify("c: 3"), QString("c: 3#3"));
    QCOMPARE(counted.linkify("d: 4"), QString("d: 4#4"));
    // A script failing in the batch leaves each text to its own call.
    Linkifier failing(writeModule(
        dir, "half.mjs", "export function linkify(t) { if (t == 'x: bad') throw 1; return '[' + t + ']'; }"));
    failing.linkifyAll({"x: good", "x: bad"});
    QCOMPARE(failing.linkify("x: good"), QString("[x: good]"));
    QCOMPARE(failing.linkify("x: bad"), QString("x: bad"));
}

void TestLinkifier::warmUpRunsTheScriptAndKeepsNothing()
{
    QTemporaryDir dir;
    Linkifier counted(writeModule(
        dir, "count.mjs", "var n = 0; export function linkify(t) { n++; return t + '#' + n; }"));
    QVERIFY(!counted.isPrepared());
    counted.warmUp();
    QVERIFY(counted.isPrepared());
    const QString first = counted.linkify("a: 1");
    // The script ran over the samples before this text.
    const int calls = first.section('#', 1).toInt();
    QVERIFY2(calls > 1, qPrintable(first));
    counted.warmUp();
    QCOMPARE(counted.linkify("b: 2"), QString("b: 2#%1").arg(calls + 1));

    // A script that fails or does not load leaves the text as it is afterwards.
    Linkifier throwing(writeModule(dir, "throw.mjs", "export function linkify(t) { throw 1; }"));
    throwing.warmUp();
    QCOMPARE(throwing.linkify("see https://a.test"), QString("see https://a.test"));
    Linkifier broken(writeModule(dir, "broken.mjs", "export function linkify(t) { return t.; }"));
    broken.warmUp();
    QVERIFY(broken.isPrepared());
    QCOMPARE(broken.linkify("see https://a.test"), QString("see https://a.test"));

    // The program's script links as before after its warm-up.
    Linkifier program;
    program.warmUp();
    QCOMPARE(program.linkify("see https://a.test/x?y=1"),
             QString("see <a href=\"https://a.test/x?y=1\">https://a.test/x?y=1</a>"));
}

void TestLinkifier::missingScriptIsReportedOnce()
{
    MessageCapture::install();
    MessageCapture::clear();
    {
        Linkifier linkifier(":/assets/scripts/missing.mjs");
        QCOMPARE(linkifier.linkify("see https://a.test"), QString("see https://a.test"));
        QCOMPARE(linkifier.linkify("see http://b.test"), QString("see http://b.test"));
    }
    MessageCapture::uninstall();
    QCOMPARE(MessageCapture::count("Linkifier"), 1);
}

void TestLinkifier::longTextsAreLeftAlone()
{
    const QString text = QString("see https://a.test ").repeated(100 * 1024 / 19 + 1);
    QVERIFY(text.size() > 100 * 1024);
    QCOMPARE(CommentsModel::linkify(text), text);
    const QString shorter = text.left(100 * 1024 - 100);
    QVERIFY(CommentsModel::linkify(shorter).contains("<a href="));
}

// Runs last: the services are shut down for the rest of the process.
void TestLinkifier::engineGoesWithTheServices()
{
    QVERIFY(Globals::instance()->linkifier());
    QPointer<Linkifier> service = Globals::instance()->linkifier();
    Globals::instance()->shutdown();
    QVERIFY(service.isNull());
    QVERIFY(!Globals::instance()->linkifier());
    QCOMPARE(CommentsModel::linkify("see https://a.test"), QString("see https://a.test"));
}

TAVO_TEST_MAIN(TestLinkifier)
#include "tst_linkifier.moc"
