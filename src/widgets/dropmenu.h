#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// A floating white card with a soft shadow that stacks the caller's widgets. It opens
// above a point, stays open while the pointer is over the card or its anchor, and closes
// at the first pointer move or press anywhere else; it grabs neither mouse nor keyboard.
class DropMenu : public QWidget
{
    Q_OBJECT
public:
    // The anchor is the control the menu belongs to and its parent.
    explicit DropMenu(QWidget *anchor);

    // Builds the shadowed card named name with the entries stacked in order; not shown.
    static DropMenu *create(const QString &name, QWidget *parent, const QList<QWidget *> &entries);

    // Right of and above the point with the menu's current size; does not show it.
    void popupAt(const QPoint &point);
    // x: the menu's last column; y: its top row.
    void setPosition(const QPoint &point) { m_position = point; }
    QPoint position() const { return m_position; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool closeWhenOutside();
    void place();

    QPoint m_position;
    QPointer<QWidget> m_anchor;
};
