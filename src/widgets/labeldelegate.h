#pragma once

#include "widgets/widgetdelegate.h"

#include <QLabel>

// Shows a cell as "Content: " and the cell's text in bold; the text is shown as it is,
// never as markup.
class LabelDelegate : public WidgetDelegate<QLabel>
{
    Q_OBJECT
public:
    explicit LabelDelegate(QObject *parent = nullptr);

    void setWidgetData(QLabel *label, const QModelIndex &index) const override;
};
