#include "editors/managecategoriesview.h"

#include "app/uimetrics.h"
#include "editors/managecategoriesdelegate.h"
#include "editors/managecategoriesmodel.h"

#include <QHeaderView>
#include <QMouseEvent>

ManageCategoriesView::ManageCategoriesView(QWidget *parent)
    : QTableView(parent), m_model(new ManageCategoriesModel(this)),
      m_delegate(new ManageCategoriesDelegate(this))
{
    setShowGrid(false);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setStretchLastSection(false);
    setAutoScroll(false);
    setStyleSheet(QStringLiteral("QTableView{color: black; background: transparent;}"
                                 "QAbstractScrollArea{border-radius: %1px; padding: 1px; "
                                 "padding-top: %2px; padding-bottom: %2px; "
                                 "border: 1px solid #dddddd; background-color: white;}")
                      .arg(uiMetric(3))
                      .arg(uiMetric(20)));
    setModel(m_model);
    setItemDelegate(m_delegate);
    resizeColumnsToContents();
    resizeRowsToContents();
}

void ManageCategoriesView::setCategories(const QStringList &names, const QList<int> &weights)
{
    QList<ManageCategoriesModel::Entry> entries;
    entries.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        entries.append({names.at(i), QString::number(weights.value(i, 0))});
    m_model->setCategories(entries);
    resizeColumnsToContents();
    resizeRowsToContents();
    // The page's layout asks for the new height only when told.
    updateGeometry();
}

void ManageCategoriesView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && m_model->flags(index) == Qt::NoItemFlags) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    QTableView::mouseMoveEvent(event);
    if (index.isValid() && m_model->flags(index) != Qt::NoItemFlags &&
        index.row() != currentIndex().row())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}
