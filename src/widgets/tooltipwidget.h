#pragma once

#include <QFrame>
#include <QPointer>

// A frame opened for a widget that hides itself as soon as the pointer leaves it.
class ToolTipWidget : public QFrame
{
    Q_OBJECT
public:
    explicit ToolTipWidget(QWidget *watched, QWidget *parent = nullptr);

    QWidget *watched() const { return m_watched; }

protected:
    void leaveEvent(QEvent *event) override;

private:
    QPointer<QWidget> m_watched;
};
