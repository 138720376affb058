#include "widgets/labeldelegate.h"

LabelDelegate::LabelDelegate(QObject *parent) : WidgetDelegate<QLabel>(new QLabel, parent)
{
    widget()->setTextFormat(Qt::RichText);
}

void LabelDelegate::setWidgetData(QLabel *label, const QModelIndex &index) const
{
    const QString text = displayText(index.data(Qt::DisplayRole), label->locale());
    label->setText(QStringLiteral("Content: <b>") + text.toHtmlEscaped() + QStringLiteral("</b>"));
}
