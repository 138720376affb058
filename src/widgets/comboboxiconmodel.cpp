#include "widgets/comboboxiconmodel.h"

#include "app/uimetrics.h"

#include <QFont>
#include <QGuiApplication>
#include <QPixmap>

ComboBoxIconModel::ComboBoxIconModel(QObject *parent)
    : QAbstractListModel(parent), m_iconHeight(uiMetric(14))
{
}

void ComboBoxIconModel::setItems(const QStringList &paths)
{
    beginResetModel();
    m_paths = paths;
    endResetModel();
}

int ComboBoxIconModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : m_paths.size();
}

QVariant ComboBoxIconModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.parent().isValid() ||
        index.row() >= m_paths.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString();
    case Qt::DecorationRole: {
        const qreal ratio = qApp->devicePixelRatio();
        const int pixels = int(m_iconHeight * ratio);
        QPixmap pixmap(m_paths.at(index.row()));
        if (pixmap.isNull() || pixels <= 0)
            return QPixmap();
        pixmap = pixmap.scaledToHeight(pixels, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }
    case Qt::FontRole:
        return QFont();
    default:
        return QVariant();
    }
}
