#pragma once

#include <QWidget>

class ComboBoxIconListViewDelegate;
class QAbstractItemModel;
class QListView;
class QStringListModel;

// The popup list of an icon combo box: DropDown's behaviour with icon rows; the row set
// with setCurrentIndex stays marked when it opens.
class DropDownIcon : public QWidget
{
    Q_OBJECT
public:
    explicit DropDownIcon(QWidget *parent = nullptr);

    void setStringList(const QStringList &texts);
    // The model stays its owner's; the own string list is deleted.
    void setModel(QAbstractItemModel *model);
    void setItemHeight(int height);
    // Marks the row (column 0, top level); an invalid row marks none.
    void setCurrentIndex(int row);
    QListView *listView() const { return m_list; }

signals:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);

public slots:
    void showDrop(const QPoint &globalPos, int width);

private slots:
    void selected();

private:
    QListView *m_list;
    int m_layoutTop;
    int m_layoutBottom;
    QStringListModel *m_ownModel = nullptr;
    ComboBoxIconListViewDelegate *m_delegate;
};
