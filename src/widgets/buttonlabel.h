#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class WaitingSpinnerWidget;

// A label used as a filled button that can swap its caption for a waiting spinner.
class ButtonLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ButtonLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setHoverColor(const QColor &color);
    void setNormalColor(const QColor &color) { m_normalColor = color; }
    QString caption() const { return m_caption; }
    // Null until the first resize or start.
    WaitingSpinnerWidget *spinner() const { return m_spinner; }

public slots:
    void setText(const QString &text);
    void startSpinner();
    void stopSpinner();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLook(const QColor &background);
    WaitingSpinnerWidget *ensureSpinner();
    void fitSpinner();

    bool m_pressed = false;
    QString m_caption;
    WaitingSpinnerWidget *m_spinner = nullptr;
    QColor m_normalColor{0x58, 0x8b, 0xd6};
    QColor m_hoverColor{0x74, 0x94, 0xc3};
};
