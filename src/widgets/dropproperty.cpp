#include "widgets/dropproperty.h"

#include "app/uimetrics.h"
#include "widgets/customqlistview.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPointer>

namespace {
constexpr int rowCount = 8;
} // namespace

DropProperty::DropProperty(QWidget *parent)
    : DropBase(new CustomQListView,
               {Qt::AlignRight | Qt::AlignVCenter, true, true, uiMetric(17), "#888888"}, parent)
{
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(uiMetric(15));
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(127, 127, 127, 100));
    m_view->setGraphicsEffect(shadow);
    // The list has the focus: its keys come here first, so that it moves nothing itself.
    m_view->installEventFilter(this);
    connect(m_view, &QListView::activated, this, &DropProperty::selected);
    connect(m_view, &QListView::clicked, this, &DropProperty::selected);
}

void DropProperty::selected(const QModelIndex &index)
{
    if (!isVisible() || !index.isValid())
        return;
    hide();
    QPointer<DropProperty> alive(this);
    if (index.row() != m_currentRow) {
        m_currentRow = index.row();
        emit currentIndexChanged(m_currentRow);
    }
    if (alive)
        close();
}

bool DropProperty::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return DropBase::eventFilter(watched, event);
}

void DropProperty::keyPressEvent(QKeyEvent *event)
{
    handleKey(event);
}

// Alt with a digit 1 to 8 chooses row 8 - digit; every other key is swallowed, Escape too.
bool DropProperty::handleKey(QKeyEvent *event)
{
    event->accept();
    const int key = event->key();
    if (event->modifiers() != Qt::AltModifier || key < Qt::Key_1 || key > Qt::Key_0 + rowCount)
        return true;
    setCurrentRow(rowCount - (key - Qt::Key_0));
    QPointer<DropProperty> alive(this);
    emit currentIndexChanged(m_view->currentIndex().row());
    if (alive) {
        hide();
        close();
    }
    return true;
}
