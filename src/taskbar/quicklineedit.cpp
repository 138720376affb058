#include "taskbar/quicklineedit.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "widgets/clickablelabel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

QuickLineEdit::QuickLineEdit(QWidget *parent) : QLineEdit(parent), m_icon(new ClickableLabel(this))
{
    m_finishingObjects.insert(m_icon);
    m_ignoredObjects.insert(this);
    connect(this, &QLineEdit::returnPressed, this, &QuickLineEdit::editFinished);
    connect(Globals::instance()->appEventFilter(), &AppEventFilter::mousePressed, this,
            &QuickLineEdit::onAppMousePressed);
    setContentsMargins(0, 0, 0, 0);
}

void QuickLineEdit::cancelEdit()
{
    emit editCancelled();
}

void QuickLineEdit::setIconColors(const QColor &background, const QColor &hoverBackground)
{
    m_icon->setBackgroundColor(background);
    m_icon->setHoverBackgroundColor(hoverBackground);
}

void QuickLineEdit::addFinishingObject(QObject *object)
{
    if (object)
        m_finishingObjects.insert(object);
}

void QuickLineEdit::hideIcon()
{
    m_icon->hide();
}

void QuickLineEdit::showIcon()
{
    m_icon->show();
}

void QuickLineEdit::applyStyleSheet(const QString &sheet)
{
    setStyleSheet(sheet);
    ensurePolished();
    updateIcon();
}

void QuickLineEdit::updateIcon()
{
    const int m1 = qMax(1, hairlineWidth);
    const int size = height() - 2 * m1;
    // A picture that does not load leaves the icon empty but still a confirm target.
    const QPixmap picture(QStringLiteral(":/assets/images/checked.svg"));
    const int pictureHeight = qMin(contentsRect().height() / 2, fontMetrics().height());
    m_icon->setPixmapsToHeight(picture, pictureHeight, QPixmap(), -1);
    m_icon->setCursor(Qt::PointingHandCursor);
    m_icon->setFixedSize(qMax(0, size), qMax(0, size));
    QMargins margins = textMargins();
    margins.setRight(size);
    setTextMargins(margins);
}

void QuickLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    updateIcon();
    const int m1 = qMax(1, hairlineWidth);
    m_icon->move(width() - m_icon->width() - m1, (height() - 1) / 2 - (m_icon->height() - 1) / 2);
}

void QuickLineEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        emit editCancelled();
}

void QuickLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A trip to another window keeps the edit open.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        emit editCancelled();
}

void QuickLineEdit::onAppMousePressed(QObject *watched, const QEvent *event)
{
    if (!hasFocus())
        return;
    if (m_finishingObjects.contains(watched))
        emit editFinished();
    else if (!m_ignoredObjects.contains(watched))
        emit editCancelled();
}
