#pragma once

#include <QWidget>

class HoveringListViewDelegate;
class QAbstractItemModel;
class QListView;
class QStringListModel;

// A light popup list: shown under its owner, it reports the row the user picks after
// hiding itself, and closes on an outside click or Escape as any popup.
class DropDown : public QWidget
{
    Q_OBJECT
public:
    explicit DropDown(QWidget *parent = nullptr);

    void setStringList(const QStringList &texts);
    // The model stays its owner's; the own string list is deleted.
    void setModel(QAbstractItemModel *model);
    void setItemHeight(int height);
    QListView *listView() const { return m_list; }

signals:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);

public slots:
    void showDrop(const QPoint &globalPos, int width);

private slots:
    void selected();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QListView *m_list;
    int m_layoutTop;
    int m_layoutBottom;
    QStringListModel *m_ownModel = nullptr;
    HoveringListViewDelegate *m_delegate;
};
