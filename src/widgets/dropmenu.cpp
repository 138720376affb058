#include "widgets/dropmenu.h"

#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "widgets/eventfilters.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

DropMenu::DropMenu(QWidget *anchor) : QWidget(anchor), m_anchor(anchor)
{
    // So faint it cannot be seen, but the translucent window still gets the pointer.
    setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,1%);"));
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    auto check = [this](QMouseEvent *) {
        closeWhenOutside();
        return false;
    };
    qApp->installEventFilter(new MouseEventFilter(this, QEvent::MouseMove, check));
    qApp->installEventFilter(new MouseEventFilter(this, QEvent::MouseButtonPress, check));
}

bool DropMenu::closeWhenOutside()
{
    if (isHidden())
        return false;
    const QPoint cursor = cursorPos();
    QRect anchorRect;
    if (m_anchor)
        anchorRect = QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    if (geometry().contains(cursor) || anchorRect.contains(cursor))
        return false;
    close();
    return true;
}

DropMenu *DropMenu::create(const QString &name, QWidget *parent, const QList<QWidget *> &entries)
{
    auto *menu = new DropMenu(parent);
    auto *menuLayout = new QHBoxLayout(menu);
    menuLayout->setSizeConstraint(QLayout::SetFixedSize);
    menuLayout->setAlignment(Qt::AlignRight);
    menuLayout->setSpacing(0);

    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setSpacing(0);

    auto *card = new QWidget(parent);
    card->setObjectName(name);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setSizeConstraint(QLayout::SetFixedSize);
    cardLayout->setSpacing(0);
    cardLayout->setContentsMargins(1, uiMetric(6), 1, uiMetric(6));
    card->setStyleSheet(
        QStringLiteral("#%2 {background-color: white; border-radius: %1px; border: 1px solid "
                       "#d0d0d0;}")
            .arg(uiMetric(3))
            .arg(name));
    holderLayout->addWidget(card);
    menuLayout->addWidget(holder);

    auto *shadow = new QGraphicsDropShadowEffect(menu);
    shadow->setBlurRadius(25);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setOffset(0, 8);
    menu->setGraphicsEffect(shadow);

    for (QWidget *entry : entries)
        cardLayout->addWidget(entry);
    menu->adjustSize();

    // The caption, and with it the clickable area, reaches across the card.
    for (QWidget *entry : entries) {
        auto *box = qobject_cast<QCheckBox *>(entry);
        if (!box)
            continue;
        const QFontMetrics metrics(box->font());
        const int wanted = menu->width() - uiMetric(50);
        QString text = box->text();
        int advance = metrics.horizontalAdvance(text);
        while (advance < wanted) {
            const int longer = metrics.horizontalAdvance(text + QLatin1Char(' '));
            if (longer <= advance)
                break; // a font whose space has no width
            text += QLatin1Char(' ');
            advance = longer;
        }
        box->setText(text);
    }
    menu->adjustSize();
    return menu;
}

void DropMenu::popupAt(const QPoint &point)
{
    m_position = QPoint(point.x() + width(), point.y() - height());
}

void DropMenu::place()
{
    adjustSize();
    QRect g = geometry();
    g.moveRight(m_position.x());
    g.moveTop(m_position.y());
    setGeometry(g);
}

void DropMenu::resizeEvent(QResizeEvent *event)
{
    place();
    QWidget::resizeEvent(event);
}

void DropMenu::showEvent(QShowEvent *event)
{
    place();
    QWidget::showEvent(event);
}
