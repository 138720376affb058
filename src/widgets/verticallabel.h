#pragma once

#include <QLabel>

// A label that draws its text turned by 90 degrees, top to bottom, for any direction
// other than 1 (horizontal).
class VerticalLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VerticalLabel(QWidget *parent = nullptr);
    explicit VerticalLabel(const QString &text, QWidget *parent = nullptr);

    void setDirection(int direction) { m_direction = direction; }
    int direction() const { return m_direction; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_direction = 1;
};
