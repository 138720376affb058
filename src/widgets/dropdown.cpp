#include "widgets/dropdown.h"

#include "widgets/droplist.h"
#include "widgets/hoveringlistviewdelegate.h"

#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStringListModel>
#include <QStyleOption>

DropDown::DropDown(QWidget *parent)
    : QWidget(parent), m_list(new QListView(this)), m_layoutTop(DropList::layoutMargin),
      m_layoutBottom(DropList::layoutMargin), m_delegate(new HoveringListViewDelegate(m_list))
{
    setWindowFlag(Qt::Popup);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    DropList::setUp(this, m_list, m_delegate);
    connect(m_list, &QListView::activated, this, &DropDown::selected);
    connect(m_list, &QListView::clicked, this, &DropDown::selected);
}

void DropDown::setStringList(const QStringList &texts)
{
    m_ownModel = DropList::setStrings(this, m_list, m_ownModel, texts);
}

void DropDown::setModel(QAbstractItemModel *model)
{
    m_ownModel = DropList::setModel(m_list, m_ownModel, model);
}

void DropDown::setItemHeight(int height)
{
    m_delegate->setItemHeight(height);
}

void DropDown::showDrop(const QPoint &globalPos, int width)
{
    resize(width, DropList::height(m_list, m_layoutTop, m_layoutBottom));
    move(globalPos);
    if (m_list->model())
        m_list->setCurrentIndex(QModelIndex());
    show();
    setFocus(Qt::PopupFocusReason);
}

void DropDown::selected()
{
    // Styles that activate on a single click send clicked and activated for one click:
    // the first hides the list, the second finds it hidden.
    if (!isVisible())
        return;
    const DropList::Choice choice = DropList::current(m_list);
    hide();
    QPointer<DropDown> alive(this);
    emit currentIndexChanged(choice.row);
    if (alive)
        emit currentTextChanged(choice.text);
}

void DropDown::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
