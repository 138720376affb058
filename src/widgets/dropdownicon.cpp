#include "widgets/dropdownicon.h"

#include "app/uimetrics.h"
#include "widgets/comboboxiconlistviewdelegate.h"
#include "widgets/droplist.h"

#include <QListView>
#include <QPointer>
#include <QStringListModel>

DropDownIcon::DropDownIcon(QWidget *parent)
    : QWidget(parent), m_list(new QListView(this)), m_layoutTop(DropList::layoutMargin),
      m_layoutBottom(DropList::layoutMargin), m_delegate(new ComboBoxIconListViewDelegate(m_list))
{
    setWindowFlag(Qt::Popup);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    DropList::setUp(this, m_list, m_delegate);
    m_list->setStyleSheet(
        QStringLiteral("QListView { background: transparent; color: transparent; }\n"
                       "QAbstractScrollArea { background: white; border: 1px solid "
                       "#dddddd; padding: 1px; border-radius: %1px; }")
            .arg(uiMetric(3)));
    connect(m_list, &QListView::activated, this, &DropDownIcon::selected);
    connect(m_list, &QListView::clicked, this, &DropDownIcon::selected);
}

void DropDownIcon::setStringList(const QStringList &texts)
{
    m_ownModel = DropList::setStrings(this, m_list, m_ownModel, texts);
}

void DropDownIcon::setModel(QAbstractItemModel *model)
{
    m_ownModel = DropList::setModel(m_list, m_ownModel, model);
}

void DropDownIcon::setItemHeight(int height)
{
    m_delegate->setItemHeight(height);
}

void DropDownIcon::setCurrentIndex(int row)
{
    QAbstractItemModel *model = m_list->model();
    m_list->setCurrentIndex(model ? model->index(row, 0) : QModelIndex());
}

void DropDownIcon::showDrop(const QPoint &globalPos, int width)
{
    resize(width, DropList::height(m_list, m_layoutTop, m_layoutBottom));
    move(globalPos);
    show();
    setFocus(Qt::PopupFocusReason);
}

void DropDownIcon::selected()
{
    // Styles that activate on a single click send clicked and activated for one click:
    // the first hides the list, the second finds it hidden.
    if (!isVisible())
        return;
    const DropList::Choice choice = DropList::current(m_list);
    hide();
    QPointer<DropDownIcon> alive(this);
    emit currentIndexChanged(choice.row);
    if (alive)
        emit currentTextChanged(choice.text);
}
