#include "editors/customcompliter.h"

#include "widgets/ticketcategorytableview.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QKeyEvent>

CustomCompliter::CustomCompliter(QObject *parent) : QCompleter(parent) {}

void CustomCompliter::setBlocked(bool blocked)
{
    m_blocked = blocked;
}

QStringList CustomCompliter::splitPath(const QString &path) const
{
    if (!m_blocked)
        return QCompleter::splitPath(path);
    // A path one level deeper than the grid: a flat model has nothing there, so nothing
    // matches whatever the tag names are.
    return {path, QString()};
}

QString CustomCompliter::pathFromIndex(const QModelIndex &) const
{
    // The completer hands over the first column of the picked row; the cell the user is on
    // is the popup's current one.
    QAbstractItemView *view = popup();
    const auto *completion = qobject_cast<const QAbstractProxyModel *>(completionModel());
    if (!view || !completion)
        return QString();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || current.model() != completion)
        return QString();
    return QCompleter::pathFromIndex(completion->mapToSource(current));
}

bool CustomCompliter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (auto *grid = qobject_cast<TicketCategoryTableView *>(watched))
                return static_cast<QObject *>(grid)->event(event);
        }
    }
    return QCompleter::eventFilter(watched, event);
}
