#include "widgets/calendar.h"

#include "app/uimetrics.h"
#include "widgets/clickablelabel.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>

static const QColor hoverBackground(0xe0, 0xe0, 0xe0);

int Calendar::todayMark(const QDate &shown, const QDate &today)
{
    if (shown.year() == today.year() && shown.month() == today.month())
        return today.day();
    if (shown.year() < today.year() ||
        (shown.year() == today.year() && shown.month() < today.month()))
        return shown.daysInMonth() + 1;
    return 0;
}

Calendar::Calendar(QWidget *parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_locale(QStringLiteral("en_US")),
      m_date(QDate::currentDate())
{
    QFont namesFont;
    for (int day = 1; day <= 7; ++day) {
        auto *name = new QLabel(m_locale.dayName(day, QLocale::ShortFormat), this);
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral("color: #777777;"));
        name->setContentsMargins(5, 0, 5, 0);
        if (day == 1) {
            namesFont = name->font();
            namesFont.setStyleStrategy(QFont::PreferQuality);
            const int pixels = QFontInfo(namesFont).pixelSize();
            namesFont.setPixelSize(qMax(1, int(pixels * 0.8)));
            namesFont.setWeight(64);
        }
        name->setFont(namesFont);
        m_grid->addWidget(name, 0, day - 1);
    }

    const int start = startColumn();
    const int mark = todayMark(m_date, QDate::currentDate());
    for (int d = 1; d <= m_date.daysInMonth(); ++d) {
        const int pos = start + d - 1;
        styleCell(createCell(d, 1 + pos / 7, pos % 7), d, mark);
    }
}

int Calendar::startColumn() const
{
    return QDate(m_date.year(), m_date.month(), 1).dayOfWeek() - 1;
}

ClickableLabel *Calendar::cellAt(int row, int column) const
{
    QLayoutItem *item = m_grid->itemAtPosition(row, column);
    return item ? qobject_cast<ClickableLabel *>(item->widget()) : nullptr;
}

ClickableLabel *Calendar::createCell(int day, int row, int column)
{
    auto *cell = new ClickableLabel(this);
    cell->setText(QString::number(day));
    cell->setAlignment(Qt::AlignCenter);
    cell->setFixedSize(uiMetric(30), uiMetric(30));
    cell->setBorderRadius(uiMetric(30) / 2);
    connect(cell, &ClickableLabel::clicked, this, [this, cell] {
        bool ok = false;
        const int day = cell->text().toInt(&ok);
        const QDate date(m_date.year(), m_date.month(), day);
        // A blank cell is disabled; a stale one is never reported.
        if (ok && date.isValid())
            emit clicked(date);
    });
    m_grid->addWidget(cell, row, column);
    return cell;
}

void Calendar::styleCell(ClickableLabel *cell, int day, int mark)
{
    cell->setEnabled(true);
    cell->setHoverBackgroundColor(hoverBackground);
    cell->setTextColor(Qt::black);
    if (day == mark)
        cell->setTextColor(Qt::blue);
    else if (day < mark)
        cell->setEnabled(false);
}

void Calendar::updateDays()
{
    const int start = startColumn();
    const int length = m_date.daysInMonth();
    const int mark = todayMark(m_date, QDate::currentDate());

    for (int column = 0; column < start; ++column) {
        if (ClickableLabel *cell = cellAt(1, column)) {
            cell->setText(QString());
            cell->setEnabled(false);
        }
    }
    for (int pos = start; pos < 6 * 7; ++pos) {
        const int row = 1 + pos / 7;
        const int column = pos % 7;
        const int day = pos - start + 1;
        ClickableLabel *cell = cellAt(row, column);
        if (day > length) {
            if (cell) {
                cell->setText(QString());
                cell->setEnabled(false);
            }
            continue;
        }
        if (cell)
            cell->setText(QString::number(day));
        else
            cell = createCell(day, row, column);
        styleCell(cell, day, mark);
    }
}
