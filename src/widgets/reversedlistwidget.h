#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QScrollArea;
class QScrollBar;
class QVBoxLayout;

// The content of a scroll area for a list that grows at the bottom: rows stack from the
// bottom up, new rows at the bottom bring the view down, older rows arriving above leave
// the visible rows where they are. The rows' widgets are added by the owner.
class ReversedListWidget : public QWidget
{
    Q_OBJECT
public:
    // Set to true on every row the model inserts.
    static constexpr int InsertedRole = Qt::UserRole + 100;

    ReversedListWidget(QScrollArea *scrollArea, QWidget *parent = nullptr);

    // Replaces the model; the previous one is no longer listened to. Rows already in the
    // model are not processed.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }
    QVBoxLayout *rowLayout() const { return m_layout; }
    // While set, the next event that arrives while the window is active reports
    // messagesRead.
    void setUnread(bool unread) { m_unread = unread; }
    bool isUnread() const { return m_unread; }

signals:
    void messagesRead();

public slots:
    // Removes every item, deleting its widget.
    void clear();

private slots:
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                       const QVector<int> &roles);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onModelReset();
    QScrollBar *bar() const;

    QPointer<QAbstractItemModel> m_model;
    QVBoxLayout *m_layout;
    QPointer<QScrollArea> m_scrollArea;
    bool m_unread = false;
    // Whether the last value change left the bar at its maximum: the scroll area updates
    // the range before this widget sees its own resize.
    bool m_atBottom = true;
    QVector<QMetaObject::Connection> m_modelConnections;
};
