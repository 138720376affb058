#pragma once

#include <QDate>
#include <QLocale>
#include <QWidget>

class ClickableLabel;
class QGridLayout;

// The day grid of the date picker: day names in row 0, the weeks of the shown month in
// rows 1 to 6, Monday first. Days before today are disabled and today is blue.
class Calendar : public QWidget
{
    Q_OBJECT
public:
    explicit Calendar(QWidget *parent = nullptr);

    // Callers change the shown date in place, then call updateDays().
    QDate &date() { return m_date; }
    QLocale locale() const { return m_locale; }
    void setDate(const QDate &date) { m_date = date; }
    void updateDays();

    // The cell at a week row (1..6) and column, or null when none was made there.
    ClickableLabel *cellAt(int row, int column) const;
    // The number that marks today for a shown date and today: days below it are past.
    static int todayMark(const QDate &shown, const QDate &today);

signals:
    void clicked(QDate date);

private:
    ClickableLabel *createCell(int day, int row, int column);
    void styleCell(ClickableLabel *cell, int day, int mark);
    int startColumn() const;

    QGridLayout *m_grid;
    QLocale m_locale;
    QDate m_date;
};
