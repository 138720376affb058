// The date picker: day grid, month chooser and navigation. Run once on the real date
// and once under faketime on 29 February 2024 (TAVO_EXPECT_TODAY names the faked day).
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/calendar.h"
#include "widgets/calendarwidget.h"
#include "widgets/clickablelabel.h"
#include "widgets/monthwidget.h"

#include <QtTest>
#include "testmain.h"

class TestDatePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void todayMark_data();
    void todayMark();
    void currentMonthOnConstruction();
    void leapDay();
    void sundayStartAndShrinkingMonth();
    void pastAndFutureMonths();
    void yearWrapsInDayView();
    void monthChoiceClampsDay();
    void titleTogglesViews();
    void dayClickReachesPicker();

private:
    static void showMonth(CalendarWidget &picker, const QDate &date);
    static QString cellText(Calendar *c, int row, int column);
    TestHome m_home;
};

void TestDatePicker::initTestCase()
{
    PictureTestKit::setUp();
    const QByteArray expected = qgetenv("TAVO_EXPECT_TODAY");
    if (!expected.isEmpty())
        QCOMPARE(QDate::currentDate(),
                 QDate::fromString(QString::fromLatin1(expected), Qt::ISODate));
}

void TestDatePicker::showMonth(CalendarWidget &picker, const QDate &date)
{
    picker.calendar()->date() = date;
    picker.calendar()->updateDays();
}

QString TestDatePicker::cellText(Calendar *c, int row, int column)
{
    ClickableLabel *cell = c->cellAt(row, column);
    return cell ? cell->text() : QStringLiteral("<none>");
}

void TestDatePicker::todayMark_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("mark");
    QTest::newRow("same month") << QDate(2024, 2, 3) << QDate(2024, 2, 29) << 29;
    QTest::newRow("earlier month") << QDate(2024, 1, 3) << QDate(2024, 2, 29) << 32;
    QTest::newRow("earlier year") << QDate(2023, 2, 3) << QDate(2024, 2, 29) << 29;
    QTest::newRow("later month") << QDate(2024, 3, 3) << QDate(2024, 2, 29) << 0;
    QTest::newRow("later year, earlier month") << QDate(2025, 1, 3) << QDate(2024, 2, 29) << 0;
}

void TestDatePicker::todayMark()
{
    QFETCH(QDate, shown);
    QFETCH(QDate, today);
    QFETCH(int, mark);
    QCOMPARE(Calendar::todayMark(shown, today), mark);
}

void TestDatePicker::currentMonthOnConstruction()
{
    CalendarWidget picker;
    Calendar *c = picker.calendar();
    const QDate today = QDate::currentDate();
    QCOMPARE(c->date(), today);
    QVERIFY(!picker.isMonthView());
    QCOMPARE(picker.titleLabel()->text(),
             QLocale("en_US").monthName(today.month(), QLocale::ShortFormat) + " " +
                 QString::number(today.year()));
    const int start = QDate(today.year(), today.month(), 1).dayOfWeek() - 1;
    for (int d = 1; d <= today.daysInMonth(); ++d) {
        const int pos = start + d - 1;
        ClickableLabel *cell = c->cellAt(1 + pos / 7, pos % 7);
        QVERIFY(cell);
        QCOMPARE(cell->text(), QString::number(d));
        QCOMPARE(cell->isEnabled(), d >= today.day());
        QCOMPARE(cell->textColor(), d == today.day() ? QColor(Qt::blue) : QColor(Qt::black));
    }
    // Nothing before day 1 at construction.
    for (int column = 0; column < start; ++column)
        QVERIFY(!c->cellAt(1, column));
}

void TestDatePicker::leapDay()
{
    if (QDate::currentDate() != QDate(2024, 2, 29))
        QSKIP("runs under faketime on 29 February 2024");
    CalendarWidget picker;
    Calendar *c = picker.calendar();
    // 1 February 2024 is a Thursday.
    QCOMPARE(cellText(c, 1, 3), QString("1"));
    for (int d = 1; d <= 29; ++d) {
        const int pos = 3 + d - 1;
        ClickableLabel *cell = c->cellAt(1 + pos / 7, pos % 7);
        QCOMPARE(cell->isEnabled(), d == 29);
    }
    QCOMPARE(c->cellAt(5, 3)->textColor(), QColor(Qt::blue));

    QTest::mouseClick(picker.titleLabel(), Qt::LeftButton);
    QVERIFY(picker.isMonthView());
    QTest::mouseClick(picker.previousButton(), Qt::LeftButton);
    QCOMPARE(c->date(), QDate(2023, 2, 28));
    QCOMPARE(picker.titleLabel()->text(), QString("2023"));
    // February 2023 lies in the past: every day is disabled.
    for (int d = 1; d <= 28; ++d) {
        const int pos = 2 + d - 1; // 1 February 2023 is a Wednesday
        QVERIFY(!c->cellAt(1 + pos / 7, pos % 7)->isEnabled());
    }

    CalendarWidget other;
    QTest::mouseClick(other.titleLabel(), Qt::LeftButton);
    QTest::mouseClick(other.nextButton(), Qt::LeftButton);
    QCOMPARE(other.calendar()->date(), QDate(2025, 2, 28));
}

void TestDatePicker::sundayStartAndShrinkingMonth()
{
    CalendarWidget picker;
    Calendar *c = picker.calendar();
    // 1 September 2024 is a Sunday: day 1 in column 6, day 30 on the sixth week row.
    showMonth(picker, QDate(2024, 9, 1));
    QCOMPARE(cellText(c, 1, 6), QString("1"));
    // Cells before day 1 are blank and disabled, or were never made.
    for (int column = 0; column < 6; ++column) {
        if (ClickableLabel *blank = c->cellAt(1, column)) {
            QCOMPARE(blank->text(), QString());
            QVERIFY(!blank->isEnabled());
        }
    }
    QCOMPARE(cellText(c, 6, 0), QString("30"));
    if (ClickableLabel *after = c->cellAt(6, 1))
        QCOMPARE(after->text(), QString());

    // February 2021 starts on a Monday and fills exactly four rows.
    showMonth(picker, QDate(2021, 2, 1));
    QCOMPARE(cellText(c, 1, 0), QString("1"));
    QCOMPARE(cellText(c, 4, 6), QString("28"));
    for (int row = 5; row <= 6; ++row)
        for (int column = 0; column < 7; ++column) {
            if (ClickableLabel *cell = c->cellAt(row, column)) {
                QCOMPARE(cell->text(), QString());
                QVERIFY(!cell->isEnabled());
            }
        }
    QVERIFY(c->cellAt(6, 0)); // kept in place, not removed

    // A monday-first month after a sunday-first one: the former day 1 cell is blank.
    showMonth(picker, QDate(2024, 9, 1));
    showMonth(picker, QDate(2021, 2, 1));
    QCOMPARE(cellText(c, 1, 6), QString("7"));
}

void TestDatePicker::pastAndFutureMonths()
{
    CalendarWidget picker;
    Calendar *c = picker.calendar();
    showMonth(picker, QDate(2001, 5, 10));
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column)
            if (ClickableLabel *cell = c->cellAt(row, column))
                QVERIFY(!cell->isEnabled());
    showMonth(picker, QDate(2090, 5, 10));
    int enabled = 0;
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column)
            if (ClickableLabel *cell = c->cellAt(row, column)) {
                QCOMPARE(cell->isEnabled(), !cell->text().isEmpty());
                enabled += cell->isEnabled();
                QCOMPARE(cell->textColor(), QColor(Qt::black));
            }
    QCOMPARE(enabled, 31);
}

void TestDatePicker::yearWrapsInDayView()
{
    CalendarWidget picker;
    showMonth(picker, QDate(2090, 12, 20));
    QTest::mouseClick(picker.nextButton(), Qt::LeftButton);
    QCOMPARE(picker.calendar()->date(), QDate(2091, 1, 1));
    QCOMPARE(picker.titleLabel()->text(), QString("Jan 2091"));
    QTest::mouseClick(picker.previousButton(), Qt::LeftButton);
    QTest::mouseClick(picker.previousButton(), Qt::LeftButton);
    QCOMPARE(picker.calendar()->date(), QDate(2090, 11, 1));
    QCOMPARE(picker.titleLabel()->text(), QString("Nov 2090"));
}

void TestDatePicker::monthChoiceClampsDay()
{
    CalendarWidget picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    showMonth(picker, QDate(2090, 1, 31));
    QTest::mouseClick(picker.titleLabel(), Qt::LeftButton);
    QVERIFY(picker.isMonthView());
    QCOMPARE(picker.monthWidget()->monthLabel(4)->text(), QString("April"));
    QTest::mouseClick(picker.monthWidget()->monthLabel(4), Qt::LeftButton);
    QCOMPARE(picker.calendar()->date(), QDate(2090, 4, 30));
    QVERIFY(!picker.isMonthView());
    QVERIFY(!picker.calendar()->isHidden());
    QCOMPARE(picker.titleLabel()->text(), QString("Apr 2090"));
    QCOMPARE(cellText(picker.calendar(), 5, 6), QString("30")); // 1 April 2090 is a Saturday
}

void TestDatePicker::titleTogglesViews()
{
    CalendarWidget picker;
    QCOMPARE(picker.objectName(), QString("calendar"));
    QVERIFY(picker.windowFlags() & Qt::Popup);
    QTest::mouseClick(picker.titleLabel(), Qt::LeftButton);
    QVERIFY(picker.isMonthView());
    QVERIFY(picker.calendar()->isHidden());
    QCOMPARE(picker.titleLabel()->text(), QString::number(QDate::currentDate().year()));
    QTest::mouseClick(picker.titleLabel(), Qt::LeftButton);
    QVERIFY(!picker.isMonthView());
    QVERIFY(!picker.calendar()->isHidden());
}

void TestDatePicker::dayClickReachesPicker()
{
    CalendarWidget picker;
    picker.show();
    showMonth(picker, QDate(2090, 9, 1)); // a Friday: columns 0..3 of row 1 are blank
    QSignalSpy picked(&picker, &CalendarWidget::clicked);
    QTest::mouseClick(picker.calendar()->cellAt(1, 4), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toDate(), QDate(2090, 9, 1));
    showMonth(picker, QDate(2090, 10, 1)); // a Sunday: (1, 4) is now blank
    QTest::mouseClick(picker.calendar()->cellAt(1, 4), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QVERIFY(picker.isVisible()); // the picker does not close itself
}

TAVO_TEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
