#include "widgets/comboboxticketproperty.h"

#include "app/uimetrics.h"
#include "widgets/pixmaputils.h"

#include <QFont>
#include <QGuiApplication>

int ComboBoxTicketProperty::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : priorityCount;
}

QVariant ComboBoxTicketProperty::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= priorityCount)
        return {};
    const int priority = priorityCount - index.row();
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("ALT+%1").arg(priority);
    case Qt::DecorationRole:
        return PixmapUtils::svgIcon(
            QStringLiteral(":/assets/images/priorities/%1.svg").arg(priority),
            QSize(-1, uiMetric(12)), 0, qApp->devicePixelRatio());
    case Qt::FontRole:
        return QFont();
    default:
        return {};
    }
}
