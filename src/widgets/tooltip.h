#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

// Replaces an item view's tool tips by a label of its own beside the hovered row. The
// label lives in host so that it can reach past a narrow view. Install on the viewport.
class ToolTip : public QObject
{
    Q_OBJECT
public:
    explicit ToolTip(QWidget *host, QObject *parent = nullptr);
    ~ToolTip() override;

    QLabel *label() const { return m_label; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_host;
    // The host may delete the label first.
    QPointer<QLabel> m_label;
};
