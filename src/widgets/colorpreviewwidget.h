#pragma once

#include <QColor>
#include <QLabel>

class QColorDialog;

// A colour swatch: a press opens a colour dialog, and the colour chosen there becomes
// the swatch's colour.
class ColorPreviewWidget : public QLabel
{
    Q_OBJECT
public:
    explicit ColorPreviewWidget(QWidget *parent = nullptr);

    QColor color() const;
    QColorDialog *dialog() const { return m_dialog; }

signals:
    void clicked();
    void colorChanged(QColor color);

public slots:
    void changeColor(QColor color);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColorDialog *m_dialog;
};
