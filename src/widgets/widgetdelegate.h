#pragma once

#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

// Draws each cell by rendering a widget filled with the cell's data. The delegate owns
// its rendering widget; without one it draws nothing.
template <typename T> class WidgetDelegate : public QStyledItemDelegate
{
public:
    explicit WidgetDelegate(T *widget, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_widget(widget)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!m_widget || option.rect.isEmpty())
            return;
        setWidgetData(m_widget.get(), index);
        m_widget->resize(option.rect.size());
        QPixmap pixmap(option.rect.size());
        pixmap.fill(Qt::transparent);
        m_widget->render(&pixmap, QPoint(), QRegion(),
                         QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->drawPixmap(option.rect, pixmap);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_widget)
            return QStyledItemDelegate::sizeHint(option, index);
        setWidgetData(m_widget.get(), index);
        return m_widget->sizeHint();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        T *editor = new T;
        editor->setParent(parent);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (T *widget = qobject_cast<T *>(editor))
            setWidgetData(widget, index);
    }

    virtual void setWidgetData(T *widget, const QModelIndex &index) const = 0;

    T *widget() const { return m_widget.get(); }

private:
    std::unique_ptr<T> m_widget;
};
