#include "widgets/comboboxassignmodel.h"

#include "app/globals.h"
#include "model/user.h"
#include "model/userscache.h"
#include "widgets/pixmaputils.h"

#include <QFont>
#include <QGuiApplication>

void ComboBoxAssignModel::setUsers(const QList<int> &ids)
{
    beginResetModel();
    m_users = ids;
    endResetModel();
}

int ComboBoxAssignModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_users.size();
}

int ComboBoxAssignModel::idAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_users.size())
        return -1;
    return m_users.at(index.row());
}

QVariant ComboBoxAssignModel::data(const QModelIndex &index, int role) const
{
    const int id = idAt(index);
    if (id == -1 || m_iconSize < 0)
        return {};
    const qreal ratio = qApp->devicePixelRatio();
    const QSize physical(qRound(m_iconSize * ratio), qRound(m_iconSize * ratio));
    if (id == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return tr("Nobody");
        case Qt::DecorationRole: {
            QPixmap icon = PixmapUtils::svgPixmap(QStringLiteral(":/assets/images/nobody.svg"),
                                                  QSize(m_iconSize, m_iconSize), 2, 0, ratio);
            icon.setDevicePixelRatio(ratio);
            return icon;
        }
        case Qt::FontRole:
            return QFont();
        default:
            return {};
        }
    }
    const User *user = Globals::instance()->usersCache()->user(id);
    if (!user || !user->isLoaded())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return user->name();
    case Qt::DecorationRole: {
        QPixmap icon;
        if (!user->avatar().isNull())
            icon = PixmapUtils::roundedLogo(
                user->avatar().scaled(physical, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                physical, false);
        else
            icon = PixmapUtils::initialsLogo(user->name(), Qt::white, QColor(0xb2, 0x22, 0x22),
                                             physical, false, 0, 0, QStringLiteral("Sans Serif"));
        icon.setDevicePixelRatio(ratio);
        return icon;
    }
    case Qt::FontRole:
        return QFont();
    default:
        return {};
    }
}
