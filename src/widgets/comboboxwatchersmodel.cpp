#include "widgets/comboboxwatchersmodel.h"

#include "app/globals.h"
#include "model/user.h"
#include "model/userscache.h"

#include <QFont>
#include <QGuiApplication>
#include <QPixmap>

void ComboBoxWatchersModel::toggleUser(int row)
{
    if (row < 0 || row >= m_users.size())
        return;
    const int id = m_users.at(row);
    if (m_excluded.contains(id))
        emit usersDel(id);
    else
        emit usersAdd(id);
}

QVariant ComboBoxWatchersModel::data(const QModelIndex &index, int role) const
{
    const int id = idAt(index);
    if (id == -1)
        return {};
    if (id == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return tr("Watchers");
        case Qt::FontRole: {
            QFont font;
            font.setItalic(true);
            return font;
        }
        case Qt::UserRole:
            return true;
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
        const qreal ratio = qApp->devicePixelRatio();
        const QString path = m_excluded.contains(id)
                                 ? QStringLiteral(":/assets/images/FontelloCheckEmpty.png")
                                 : QStringLiteral(":/assets/images/FontelloCheckSelected.png");
        QPixmap icon = QPixmap(path).scaledToHeight(qMax(1, qRound(m_iconSize * ratio)),
                                                    Qt::SmoothTransformation);
        icon.setDevicePixelRatio(ratio);
        return icon;
    }
    case Qt::FontRole:
        return QFont();
    default:
        return {};
    }
}
