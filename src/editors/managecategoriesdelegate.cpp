#include "editors/managecategoriesdelegate.h"

#include "app/uimetrics.h"
#include "editors/managecategoriesmodel.h"
#include "widgets/fontello.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QSize cellSize()
{
    static const QSize size((contentWidth - uiMetric(22)) / 2, uiMetric(41));
    return size;
}

int checkSquareSide()
{
    static const int side = uiMetric(41);
    return side;
}

} // namespace

ManageCategoriesDelegate::ManageCategoriesDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    m_iconFont.setFamily(QString::fromLatin1(Fontello::family));
    m_iconFont.setPixelSize(uiMetric(18));
    m_iconFont.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
    m_textFont.setPixelSize(uiMetric(16));
}

void ManageCategoriesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    if (!(option.state & QStyle::State_Enabled))
        return;
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, Qt::white);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QColor(0xec, 0xec, 0xec));
    const QString name = index.data(Qt::DisplayRole).toString();
    if (name.isEmpty()) {
        painter->fillRect(option.rect, Qt::white);
        painter->restore();
        return;
    }
    QRect textRect = option.rect;
    textRect.setLeft(textRect.left() + uiMetric(50));
    textRect.setRight(textRect.right() - uiMetric(20));
    painter->setFont(m_textFont);
    painter->drawText(textRect, int(m_alignment), name);
    painter->setPen(Qt::darkGray);
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(ManageCategoriesModel::WeightRole).toString());

    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QRect square(option.rect.left() + uiMetric(20), option.rect.top(), option.rect.height(),
                       option.rect.height());
    painter->setFont(m_iconFont);
    painter->drawText(square, int(m_alignment),
                      QChar(checked ? Fontello::glyphCode(Fontello::check)
                                    : Fontello::glyphCode(Fontello::check_empty)));
    painter->restore();
}

QSize ManageCategoriesDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return cellSize();
}

bool ManageCategoriesDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress || !model ||
        model->flags(index) == Qt::NoItemFlags)
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    const QRect square(option.rect.topLeft(), QSize(checkSquareSide(), checkSquareSide()));
    if (square.contains(press->pos())) {
        const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        event->accept();
        return true;
    }
    emit selectedIndex(index);
    return false;
}
