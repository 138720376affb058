#pragma once

#include <QDate>
#include <QFrame>

class Calendar;
class ClickableLabel;
class MonthWidget;

// The popup date picker: "<", a title and ">" over either the day grid or the month
// chooser. The title switches between the two; the picker never closes itself.
class CalendarWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CalendarWidget(QWidget *parent = nullptr);

    Calendar *calendar() const { return m_calendar; }
    MonthWidget *monthWidget() const { return m_months; }
    ClickableLabel *previousButton() const { return m_previous; }
    ClickableLabel *nextButton() const { return m_next; }
    ClickableLabel *titleLabel() const { return m_title; }
    bool isMonthView() const;

signals:
    void clicked(QDate date);

private:
    void onNext();
    void onPrevious();
    void onTitle();
    void onMonth(int month);
    QString dayTitle() const;
    QString monthTitle() const;

    Calendar *m_calendar;
    MonthWidget *m_months;
    ClickableLabel *m_previous;
    ClickableLabel *m_title;
    ClickableLabel *m_next;
};
