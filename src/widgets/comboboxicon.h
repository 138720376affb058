#pragma once

#include "widgets/comboboxiconmodel.h"
#include "widgets/dropdownicon.h"

#include <QColor>
#include <QFrame>
#include <QStringList>

#include <memory>

class QLabel;

// ComboBox for pictures: shows the current item's icon and opens a DropDownIcon of the
// icons its model loads from image paths.
class ComboBoxIcon : public QFrame
{
    Q_OBJECT
public:
    explicit ComboBoxIcon(QWidget *parent = nullptr);
    ~ComboBoxIcon() override;

    // Replaces the model and the texts, then chooses the fifth icon.
    void setItems(const QStringList &paths);
    void setTextItems(const QStringList &texts);
    void setIcon(const QPixmap &pixmap);
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const { return m_items.value(m_currentIndex); }
    void setHoverColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    // Marks the row in the drop only; the box's index stays.
    void setDropCurrentIndex(int row);
    DropDownIcon *drop() { return &m_drop; }
    ComboBoxIconModel *model() const { return m_model.get(); }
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
    DropDownIcon m_drop;
    QStringList m_items;
    QLabel *m_textLabel;
    QLabel *m_iconLabel;
    QColor m_backgroundColor;
    QColor m_hoverColor;
    QColor m_currentColor;
    std::unique_ptr<ComboBoxIconModel> m_model;
};
