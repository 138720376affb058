#pragma once

#include <QLabel>
#include <QPixmap>
#include <QSize>

// One picture no wider than its natural size, scaled smoothly to the label's width with
// its aspect kept; a left press and release both inside the label make `clicked`.
class CommentImageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CommentImageLabel(QWidget *parent = nullptr);

    // Hides the label's own: the picture is kept and shown scaled. A null picture
    // removes it.
    void setPixmap(const QPixmap &picture);
    QPixmap givenPixmap() const { return m_picture; }
    QSize naturalSize() const { return m_naturalSize; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void rescale();

private:
    QPixmap m_picture;
    QSize m_naturalSize;
    bool m_pressed = false;
};
