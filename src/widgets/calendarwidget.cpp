#include "widgets/calendarwidget.h"

#include "app/uimetrics.h"
#include "widgets/calendar.h"
#include "widgets/clickablelabel.h"
#include "widgets/monthwidget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CalendarWidget::CalendarWidget(QWidget *parent) : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFrameShape(QFrame::Box);
    setObjectName(QStringLiteral("calendar"));
    setStyleSheet(QStringLiteral("#calendar {background-color: white;\n"
                                 "                        border-radius: %1px;\n"
                                 "                    border: 1px solid #dddddd;}")
                      .arg(uiMetric(3)));

    m_calendar = new Calendar(this);
    m_months = new MonthWidget(this);
    const int side = uiMetric(10);
    m_previous = new ClickableLabel(this);
    m_previous->setText(QStringLiteral("<"));
    m_previous->setContentsMargins(side, 0, side, 0);
    m_title = new ClickableLabel(this);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_title->setText(dayTitle());
    m_next = new ClickableLabel(this);
    m_next->setText(QStringLiteral(">"));
    m_next->setContentsMargins(side, 0, side, 0);
    for (ClickableLabel *l : {m_previous, m_title, m_next})
        l->setFixedHeight(uiMetric(30));

    connect(m_next, &ClickableLabel::clicked, this, &CalendarWidget::onNext);
    connect(m_previous, &ClickableLabel::clicked, this, &CalendarWidget::onPrevious);
    connect(m_title, &ClickableLabel::clicked, this, &CalendarWidget::onTitle);
    connect(m_months, &MonthWidget::clicked, this, &CalendarWidget::onMonth);
    connect(m_calendar, &Calendar::clicked, this, &CalendarWidget::clicked);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_previous);
    row->addWidget(m_title);
    row->addWidget(m_next);
    layout->addLayout(row);
    layout->addWidget(m_months);
    m_months->hide();
    layout->addWidget(m_calendar);
}

bool CalendarWidget::isMonthView() const
{
    return !m_months->isHidden();
}

QString CalendarWidget::dayTitle() const
{
    const QDate &date = m_calendar->date();
    return m_calendar->locale().monthName(date.month(), QLocale::ShortFormat) + QLatin1Char(' ') +
           date.toString(QStringLiteral("yyyy"));
}

QString CalendarWidget::monthTitle() const
{
    return m_calendar->date().toString(QStringLiteral("yyyy"));
}

void CalendarWidget::onNext()
{
    QDate &date = m_calendar->date();
    if (isMonthView()) {
        date = date.addYears(1);
        m_title->setText(monthTitle());
    } else {
        date = QDate(date.year(), date.month(), 1).addMonths(1);
        m_title->setText(dayTitle());
    }
    m_calendar->updateDays();
}

void CalendarWidget::onPrevious()
{
    QDate &date = m_calendar->date();
    if (isMonthView()) {
        date = date.addYears(-1);
        m_title->setText(monthTitle());
    } else {
        date = QDate(date.year(), date.month(), 1).addMonths(-1);
        m_title->setText(dayTitle());
    }
    m_calendar->updateDays();
}

void CalendarWidget::onTitle()
{
    if (m_months->isHidden()) {
        m_calendar->hide();
        m_title->setText(monthTitle());
        m_months->show();
    } else {
        m_months->hide();
        m_title->setText(dayTitle());
        m_calendar->show();
    }
}

void CalendarWidget::onMonth(int month)
{
    QDate &date = m_calendar->date();
    const QDate first(date.year(), month, 1);
    date = QDate(date.year(), month, qMin(date.day(), first.daysInMonth()));
    m_title->setText(dayTitle());
    m_calendar->updateDays();
    emit m_title->clicked();
}
