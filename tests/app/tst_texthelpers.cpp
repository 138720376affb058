#include "app/texthelpers.h"

#include <QFont>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include <QtTest>
#include "testmain.h"

class TestTextHelpers : public QObject
{
    Q_OBJECT
private slots:
    void duration_data();
    void duration();
    void shortDate_data();
    void shortDate();
    void isoDateTime();
    void elide();
    void capitalize_data();
    void capitalize();
    void highlight_data();
    void highlight();
    void highlightKeepsMarkupWhole_data();
    void highlightKeepsMarkupWhole();
};

void TestTextHelpers::duration_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << -1 << QString();
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("61") << 61 << "00:01:01";
    QTest::newRow("3725") << 3725 << "01:02:05";
    QTest::newRow("45296") << 45296 << "12:34:56";
    QTest::newRow("100 hours") << 360000 << "100:00:00";
}

void TestTextHelpers::duration()
{
    QFETCH(int, seconds);
    QTEST(formatDuration(seconds), "text");
}

void TestTextHelpers::shortDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("this year") << QDate(2024, 3, 5) << "5 Mar";
    QTest::newRow("earlier") << QDate(2019, 3, 5) << "5 Mar 2019";
    QTest::newRow("later") << QDate(2025, 12, 31) << "31 Dec 2025";
}

void TestTextHelpers::shortDate()
{
    QFETCH(QDate, date);
    QLocale::setDefault(QLocale(QLocale::German));
    QTEST(formatShortDate(QDateTime(date, QTime(10, 0)), QDate(2024, 7, 1)), "text");
    QLocale::setDefault(QLocale::c());
}

void TestTextHelpers::isoDateTime()
{
    QCOMPARE(formatIsoDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC)),
             QStringLiteral("2024-03-05T07:08:09"));
}

void TestTextHelpers::elide()
{
    const QFontMetrics fm(QFont(QStringLiteral("Sans Serif"), 10));
    QCOMPARE(elideText(QStringLiteral("ok"), 500, fm), QStringLiteral("ok"));
    QCOMPARE(elideText(QString(), 50, fm), QString());
    const QString long_ = QStringLiteral("a rather long ticket name that cannot fit");
    const QString e = elideText(long_, 60, fm);
    QVERIFY(e != long_);
    QVERIFY(e.endsWith(QChar(0x2026)));
}

void TestTextHelpers::capitalize_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("lower") << "ticket"
                           << "Ticket";
    QTest::newRow("upper") << "Ticket name"
                           << "Ticket name";
    QTest::newRow("rest kept") << "tICKET"
                               << "TICKET";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextHelpers::capitalize()
{
    QFETCH(QString, in);
    QTEST(capitalizeFirst(in), "out");
}

static QString mark(const QString &w)
{
    return QStringLiteral("<span style=\"background-color: #ffffff00\">%1</span>").arg(w);
}

void TestTextHelpers::highlight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("case kept, whole words")
        << "foo bar BAR barn"
        << "Bar" << 0 << "foo " + mark("bar") + " " + mark("BAR") + " barn";
    QTest::newRow("punctuation only") << "foo bar"
                                      << "?!," << 0 << "foo bar";
    QTest::newRow("repeated word marked once") << "foo"
                                               << "foo foo" << 0 << mark("foo");
    QTest::newRow("max not smaller") << "alpha beta"
                                     << "beta" << 10 << "alpha " + mark("beta");
    QTest::newRow("negative max") << "alpha beta"
                                  << "beta" << -3 << "alpha " + mark("beta");
    QTest::newRow("excerpt around match") << "one two three four five six seven eight nine ten"
                                          << "six" << 15 << " five " + mark("six") + " seven";
    QTest::newRow("far apart words: start of text")
        << "alpha 1 2 3 4 5 6 7 8 9 omega tail"
        << "alpha omega" << 12 << mark("alpha") + " 1 2 3 ";
    QTest::newRow("word named like markup")
        << "span and style"
        << "span style color" << 0 << mark("span") + " and " + mark("style");
}

void TestTextHelpers::highlight()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(int, maxLength);
    QTEST(highlightSearchWords(text, search, QColor(Qt::yellow), maxLength), "expected");
}

void TestTextHelpers::highlightKeepsMarkupWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("maxLength");
    const QString escaped =
        QStringLiteral("Tom &amp; Jerry &lt;b&gt; quote &quot;x&quot; amp lt").toHtmlEscaped();
    QTest::newRow("entity names") << QStringLiteral("Tom &amp; Jerry &lt;tag&gt; amp lt")
                                  << "amp lt gt" << 0;
    QTest::newRow("cut inside entity")
        << QStringLiteral("aaaa &amp;&amp;&amp; bbbb &quot;cc") << "bbbb" << 9;
    QTest::newRow("double escaped") << escaped << "amp quot" << 20;
    QTest::newRow("many words") << QStringLiteral("x &lt; y &gt; z span style background color")
                                << "span style background color ff lt" << 0;
}

void TestTextHelpers::highlightKeepsMarkupWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(int, maxLength);
    const QString html = highlightSearchWords(text, search, QColor(Qt::yellow), maxLength);
    // Well-formed once wrapped in a root element with the HTML entities declared.
    QXmlStreamReader xml(QStringLiteral("<!DOCTYPE r [<!ENTITY quot \"&#34;\">]><r>") + html +
                         QStringLiteral("</r>"));
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + ": " + html));
    QVERIFY(!html.contains(QStringLiteral("&<span")));
}

TAVO_TEST_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
