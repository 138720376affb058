#pragma once

#include <QWidget>

class ListViewDelegate;
class QAbstractItemModel;
class QListView;
class QStringListModel;

// A dark list that floats inside its parent (no window of its own) and is kept on the
// screen it opens on. It hides on a choice or when its owner hides it.
class DropMic : public QWidget
{
    Q_OBJECT
public:
    explicit DropMic(QWidget *parent = nullptr);

    void setStringList(const QStringList &texts);
    // The model stays its owner's; the own string list is deleted.
    void setModel(QAbstractItemModel *model);
    void setItemHeight(int height);
    void setCurrentIndex(int row);
    int currentIndex() const;
    QListView *listView() const { return m_list; }

    // Where a list of that global rectangle goes so that it lies on the screen under its
    // top-left corner; unchanged when no screen is there.
    static QRect keptOnScreen(const QRect &wanted);

signals:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);

public slots:
    // par: the widget whose coordinates the list lives in (its parent); without one the
    // point is used as it is.
    void showDrop(const QPoint &globalPos, int width, const QWidget *par);

private slots:
    void selected();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QListView *m_list;
    int m_layoutTop;
    int m_layoutBottom;
    QStringListModel *m_ownModel = nullptr;
    ListViewDelegate *m_delegate;
};
