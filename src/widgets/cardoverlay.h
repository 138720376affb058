#pragma once

#include <QWidget>

class QFrame;

// An overlay over its parent: the parent dimmed, a card in its centre. It follows the
// parent's size; a press outside the card or Escape closes it, and it deletes itself
// when closed.
class CardOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit CardOverlay(QWidget *parent);

    QFrame *frame() const { return m_frame; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    QFrame *m_frame;
};
