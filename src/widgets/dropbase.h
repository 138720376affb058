#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class ComboBoxPropertyDelegate;
class QAbstractItemModel;
class QListView;

// A frameless popup list from which a ticket property is chosen. The model comes from
// the user; the subclasses decide what a choice does.
class DropBase : public QWidget
{
    Q_OBJECT
public:
    // At most this many rows are measured for the height; more scroll.
    static constexpr int visibleRows = 16;

    void setModel(QAbstractItemModel *model);
    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    int textWidth(const QString &text) const;
    // The row height; the list's font follows it (height / 2.8 pixels).
    void setItemHeight(int height);
    QListView *view() const { return m_view; }
    ComboBoxPropertyDelegate *delegate() const { return m_delegate; }

signals:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);

public slots:
    void showDrop(const QPoint &globalPos, int width, bool directionUp);
    void showDrop(const QPoint &globalPos, int width);

protected:
    struct Look
    {
        int alignment;
        bool selectionFill;
        bool windowShadow;
        int margin;
        QString textColor;
    };
    DropBase(QListView *view, const Look &look, QWidget *parent);

    QListView *m_view;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    ComboBoxPropertyDelegate *m_delegate;
    int m_currentRow = -1;
};
