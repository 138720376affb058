#include "widgets/ticketcategorytableview.h"

#include "widgets/ticketcategorycomboboxdelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

TicketCategoryTableView::TicketCategoryTableView(QWidget *parent) : QTableView(parent)
{
    setShowGrid(false);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setFixedWidth(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    installEventFilter(this);
}

bool TicketCategoryTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Resize) {
        const int columns = model() ? qMin(model()->columnCount(), lastColumn + 1) : 0;
        setFixedWidth(TicketCategoryComboBoxDelegate::cellWidth() * columns);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool TicketCategoryTableView::hasFlags(int row, int column) const
{
    if (!model() || row < 0 || column < 0 || row > lastRow || column > lastColumn)
        return false;
    const QModelIndex index = model()->index(row, column);
    return index.isValid() && model()->flags(index) != Qt::NoItemFlags;
}

void TicketCategoryTableView::keyPressEvent(QKeyEvent *event)
{
    if (!model()) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Up)
        moveUp();
    else if (event->key() == Qt::Key_Down)
        moveDown();
    else
        event->ignore();
}

void TicketCategoryTableView::moveUp()
{
    const int lastCol = qMax(0, qMin(model()->columnCount(), lastColumn + 1) - 1);
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        for (int row = lastRow; row >= 1; --row) {
            if (hasFlags(row, lastCol)) {
                setCurrentIndex(model()->index(row, lastCol));
                return;
            }
        }
        return;
    }
    int row = qMin(current.row(), lastRow);
    int column = current.column();
    if (row == 0) {
        row = lastRow;
        column = column == 0 ? lastCol : column - 1;
    } else if (current.row() <= lastRow) {
        row -= 1;
    }
    setCurrentIndex(model()->index(row, column));
}

void TicketCategoryTableView::moveDown()
{
    const int lastCol = qMax(0, qMin(model()->columnCount(), lastColumn + 1) - 1);
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        setCurrentIndex(model()->index(0, 0));
        return;
    }
    int row = current.row();
    int column = current.column();
    if (row > lastRow) {
        row = 0;
    } else if (row == lastRow) {
        row = 0;
        column = column >= lastCol ? 0 : column + 1;
    } else {
        row += 1;
    }
    setCurrentIndex(model()->index(row, column));
}

void TicketCategoryTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex under = indexAt(event->pos());
    if (!under.isValid() || !hasFlags(under.row(), under.column())) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    QTableView::mouseMoveEvent(event);
    const bool hand = under.row() != currentIndex().row();
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
