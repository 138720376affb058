#pragma once

#include <QLabel>

// A text link: light blue, underlined under the pointer, reporting clicks.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    static QColor normalColor();
    static QColor hoverColor();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyLook(bool hovered);

    bool m_pressed = false;
};
