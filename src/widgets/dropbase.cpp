#include "widgets/dropbase.h"

#include "app/uimetrics.h"
#include "widgets/comboboxpropertydelegate.h"

#include <QListView>
#include <QVBoxLayout>

DropBase::DropBase(QListView *view, const Look &look, QWidget *parent)
    : QWidget(parent), m_view(view), m_delegate(new ComboBoxPropertyDelegate(this))
{
    setWindowFlag(Qt::Popup);
    setWindowFlag(Qt::FramelessWindowHint);
    if (!look.windowShadow)
        setWindowFlag(Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_view->setParent(this);
    setFocusProxy(m_view);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    // The window's height comes from the rows; the list's own minimum would not let it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_view);
    m_topMargin = layout->contentsMargins().top();
    m_bottomMargin = layout->contentsMargins().bottom();

    m_delegate->setAlignment(look.alignment);
    m_delegate->setSelectionFill(look.selectionFill);
    m_view->setItemDelegate(m_delegate);
    m_view->setMouseTracking(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setStyleSheet(QStringLiteral("QListView { color: %2; background: transparent; }\n"
                                         "QAbstractScrollArea { border-radius: %1px; padding: 1px; "
                                         "border: 1px solid #dddddd; background: white; }")
                              .arg(uiMetric(3))
                              .arg(look.textColor));
}

void DropBase::setModel(QAbstractItemModel *model)
{
    m_view->setModel(model);
}

void DropBase::setCurrentRow(int row)
{
    m_currentRow = row;
    if (m_view->model())
        m_view->setCurrentIndex(m_view->model()->index(row, 0));
}

int DropBase::textWidth(const QString &text) const
{
    return m_view->fontMetrics().horizontalAdvance(text);
}

void DropBase::setItemHeight(int height)
{
    m_delegate->setItemHeight(height);
    QFont font = m_view->font();
    font.setPixelSize(qMax(1, int(height / 2.8)));
    m_view->setFont(font);
}

void DropBase::showDrop(const QPoint &globalPos, int width, bool directionUp)
{
    const QAbstractItemModel *model = m_view->model();
    const int rows = model ? model->rowCount() : 0;
    const int last = qMin(rows, visibleRows) - 1;
    // Measured from row 0's top, so that an earlier scroll does not shorten the list.
    int bottom = -1;
    if (last >= 0) {
        m_view->doItemsLayout();
        const QRect first = m_view->visualRect(model->index(0, 0));
        bottom = m_view->visualRect(model->index(last, 0)).bottom() - first.top();
    }
    const QMargins frame = m_view->contentsMargins();
    const int height =
        bottom + frame.top() + frame.bottom() + m_topMargin + m_bottomMargin + uiMetric(5);
    resize(width, height);
    move(directionUp ? QPoint(globalPos.x(), globalPos.y() - height) : globalPos);
    show();
    setFocus(Qt::PopupFocusReason);
}

void DropBase::showDrop(const QPoint &globalPos, int width)
{
    showDrop(globalPos, width, true);
}
