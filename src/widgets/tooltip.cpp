#include "widgets/tooltip.h"

#include "app/uimetrics.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>

ToolTip::ToolTip(QWidget *host, QObject *parent) : QObject(parent), m_host(host)
{
    m_label = new QLabel(host);
    m_label->setObjectName(QStringLiteral("projectToolTip"));
    m_label->setAlignment(Qt::AlignCenter);
    // Item texts come from the service.
    m_label->setTextFormat(Qt::PlainText);
    m_label->hide();
}

ToolTip::~ToolTip()
{
    delete m_label.data();
}

bool ToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        if (m_label)
            m_label->hide();
        return false;
    }
    if (event->type() != QEvent::ToolTip || !m_label)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
    if (!view)
        return false;

    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = view->indexAt(help->pos());
    if (!index.isValid())
        return false;

    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        m_label->hide();
        return true;
    }
    m_label->setText(text);
    m_label->adjustSize();
    const QRect r = view->visualRect(index);
    const QPoint at(r.right() + uiMetric(10),
                    (r.top() + r.bottom()) / 2 - (m_label->height() - 1) / 2);
    m_label->move(m_host->mapFromGlobal(widget->mapToGlobal(at)));
    m_label->show();
    return true;
}
