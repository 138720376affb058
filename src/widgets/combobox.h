#pragma once

#include "widgets/dropdown.h"

#include <QColor>
#include <QFrame>
#include <QStringList>

class QLabel;

// A flat, rounded selector: an optional icon and the current text, opening a DropDown of
// the item texts right under itself. activated comes only for a choice in the popup.
class ComboBox : public QFrame
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    void setItems(const QStringList &texts);
    void setIcon(const QPixmap &pixmap);
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const { return m_items.value(m_currentIndex); }
    QStringList items() const { return m_items; }
    void setHoverColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    DropDown *drop() { return &m_drop; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *iconLabel() const { return m_iconLabel; }

signals:
    void clicked();
    void currentIndexChanged(int index);
    void activated(int index);

public slots:
    void showDropBox();
    void setCurrentIndex(int index);
    void clear();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();

    bool m_pressed = false;
    int m_currentIndex = -1;
    DropDown m_drop;
    QStringList m_items;
    QLabel *m_textLabel;
    QLabel *m_iconLabel;
    QColor m_backgroundColor;
    QColor m_hoverColor;
    QColor m_currentColor;
};
