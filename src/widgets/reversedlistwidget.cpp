#include "widgets/reversedlistwidget.h"

#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

ReversedListWidget::ReversedListWidget(QScrollArea *scrollArea, QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout), m_scrollArea(scrollArea)
{
    m_layout->setDirection(QBoxLayout::BottomToTop);
    setLayout(m_layout);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    if (scrollArea) {
        scrollArea->setStyleSheet(QStringLiteral("border: none;"));
        QScrollBar *vertical = scrollArea->verticalScrollBar();
        connect(vertical, &QScrollBar::valueChanged, this,
                [this, vertical](int value) { m_atBottom = value == vertical->maximum(); });
    }
    clear();
    setFocusPolicy(Qt::StrongFocus);
}

QScrollBar *ReversedListWidget::bar() const
{
    return m_scrollArea ? m_scrollArea->verticalScrollBar() : nullptr;
}

void ReversedListWidget::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &c : qAsConst(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (!model)
        return;
    m_modelConnections
        << connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                   &ReversedListWidget::clear)
        << connect(model, &QAbstractItemModel::modelReset, this, &ReversedListWidget::onModelReset)
        << connect(model, &QAbstractItemModel::dataChanged, this,
                   qOverload<const QModelIndex &, const QModelIndex &, const QVector<int> &>(
                       &ReversedListWidget::onDataChanged))
        << connect(model, &QAbstractItemModel::rowsInserted, this,
                   &ReversedListWidget::onRowsInserted);
}

void ReversedListWidget::clear()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void ReversedListWidget::onDataChanged(const QModelIndex &, const QModelIndex &,
                                       const QVector<int> &)
{
}

void ReversedListWidget::onDataChanged(const QModelIndex &, const QModelIndex &) {}

void ReversedListWidget::onModelReset()
{
    if (!m_model)
        return;
    const int rows = m_model->rowCount();
    if (rows > 0)
        onRowsInserted(QModelIndex(), 0, rows - 1);
    if (QScrollBar *b = bar())
        b->triggerAction(QAbstractSlider::SliderToMaximum);
}

void ReversedListWidget::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (!m_model || first < 0)
        return;
    const int end = qMin(last, m_model->rowCount(parent) - 1);
    for (int row = first; row <= end; ++row)
        m_model->setData(m_model->index(row, 0, parent), true, InsertedRole);

    QScrollBar *b = bar();
    if (!b)
        return;
    const int value = b->value();
    const int maximum = b->maximum();
    // The first range change after the insertion is the one the new rows make.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(b, &QScrollBar::rangeChanged, this,
                          [b, connection, first, value, maximum](int, int newMaximum) {
                              disconnect(*connection);
                              if (first == 0)
                                  b->setValue(b->maximum());
                              else
                                  b->setValue(newMaximum + value - maximum);
                          });
}

bool ReversedListWidget::event(QEvent *e)
{
    if (m_model && m_unread && window()->isActiveWindow()) {
        m_unread = false;
        emit messagesRead();
    }
    return QWidget::event(e);
}

void ReversedListWidget::resizeEvent(QResizeEvent *event)
{
    QScrollBar *b = bar();
    const bool atMaximum = b && (m_atBottom || b->value() == b->maximum());
    QWidget::resizeEvent(event);
    if (atMaximum)
        b->setValue(b->maximum());
}
