#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;
class QStringListModel;
class QWidget;

// What the three popup lists (DropDown, DropDownIcon, DropMic) share: the list inside,
// its own string model, the height rule and reading the chosen row.
namespace DropList {

constexpr int layoutMargin = 1;
// At most this many rows show; more scroll.
constexpr int visibleRows = 16;

// Puts the list into a one-item layout of owner with 1-pixel margins, makes it the focus
// proxy and gives it the delegate, mouse tracking, the pointing hand, no horizontal bar
// and no editing.
void setUp(QWidget *owner, QListView *list, QAbstractItemDelegate *delegate);
// The height that shows every row up to the sixteenth: the list's frame, one pixel, the
// layout margins and the bottom of row min(n - 1, 15), counted from row 0's top so that
// an earlier scroll does not shorten the list.
int height(const QListView *list, int layoutTop, int layoutBottom);
// Fills own (created as a child of owner when null) with texts and puts it on the list.
QStringListModel *setStrings(QWidget *owner, QListView *list, QStringListModel *own,
                             const QStringList &texts);
// Puts model on the list and deletes own unless it is that model; returns what is left
// of the own model.
QStringListModel *setModel(QListView *list, QStringListModel *own, QAbstractItemModel *model);

struct Choice
{
    int row = -1;
    QString text;
};
Choice current(const QListView *list);

} // namespace DropList
