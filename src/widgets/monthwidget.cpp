#include "widgets/monthwidget.h"

#include "widgets/clickablelabel.h"

#include <QGridLayout>
#include <QLocale>

MonthWidget::MonthWidget(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    const QLocale locale(QStringLiteral("en_US"));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int month = 3 * row + column + 1;
            auto *label = new ClickableLabel(this);
            label->setObjectName(QStringLiteral("month%1").arg(month));
            label->setText(locale.monthName(month, QLocale::LongFormat));
            label->setContentsMargins(5, 0, 5, 0);
            label->setTextColor(Qt::black);
            label->setHoverBackgroundColor(QColor(0xe0, 0xe0, 0xe0));
            connect(label, &ClickableLabel::clicked, this, [this, month] { emit clicked(month); });
            grid->addWidget(label, row, column);
        }
    }
}

ClickableLabel *MonthWidget::monthLabel(int month) const
{
    return findChild<ClickableLabel *>(QStringLiteral("month%1").arg(month),
                                       Qt::FindDirectChildrenOnly);
}
