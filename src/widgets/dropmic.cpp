#include "widgets/dropmic.h"

#include "app/screengeometry.h"
#include "widgets/droplist.h"
#include "widgets/listviewdelegate.h"

#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStringListModel>
#include <QStyleOption>

DropMic::DropMic(QWidget *parent)
    : QWidget(parent), m_list(new QListView(this)), m_layoutTop(DropList::layoutMargin),
      m_layoutBottom(DropList::layoutMargin), m_delegate(new ListViewDelegate(m_list))
{
    // No window type: it stays a child widget of its parent.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    DropList::setUp(this, m_list, m_delegate);
    connect(m_list, &QListView::activated, this, &DropMic::selected);
    connect(m_list, &QListView::clicked, this, &DropMic::selected);
}

void DropMic::setStringList(const QStringList &texts)
{
    m_ownModel = DropList::setStrings(this, m_list, m_ownModel, texts);
}

void DropMic::setModel(QAbstractItemModel *model)
{
    m_ownModel = DropList::setModel(m_list, m_ownModel, model);
}

void DropMic::setItemHeight(int height)
{
    m_delegate->setItemHeight(height);
}

void DropMic::setCurrentIndex(int row)
{
    QAbstractItemModel *model = m_list->model();
    m_list->setCurrentIndex(model ? model->index(row, 0) : QModelIndex());
}

int DropMic::currentIndex() const
{
    const QModelIndex index = m_list->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QRect DropMic::keptOnScreen(const QRect &wanted)
{
    const QRect screen = screenGeometryAt(wanted.topLeft());
    if (screen.isEmpty() || screen.contains(wanted))
        return wanted;
    QRect r = wanted;
    const int cx = (screen.left() + screen.right()) / 2;
    const int cy = (screen.top() + screen.bottom()) / 2;
    if (!screen.contains(QPoint(cx, r.top())))
        r.moveTop(screen.top());
    if (!screen.contains(QPoint(cx, r.bottom())))
        r.moveBottom(screen.bottom());
    if (!screen.contains(QPoint(r.left(), cy)))
        r.moveLeft(screen.left());
    if (!screen.contains(QPoint(r.right(), cy)))
        r.moveRight(screen.right());
    return r;
}

void DropMic::showDrop(const QPoint &globalPos, int width, const QWidget *par)
{
    const QRect wanted(globalPos,
                       QSize(width, DropList::height(m_list, m_layoutTop, m_layoutBottom)));
    const QRect placed = keptOnScreen(wanted);
    resize(placed.size());
    move(par ? par->mapFromGlobal(placed.topLeft()) : placed.topLeft());
    setFocus(Qt::PopupFocusReason);
    show();
}

void DropMic::selected()
{
    // Styles that activate on a single click send clicked and activated for one click:
    // the first hides the list, the second finds it hidden.
    if (!isVisible())
        return;
    const DropList::Choice choice = DropList::current(m_list);
    hide();
    QPointer<DropMic> alive(this);
    emit currentIndexChanged(choice.row);
    if (alive)
        emit currentTextChanged(choice.text);
}

void DropMic::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
