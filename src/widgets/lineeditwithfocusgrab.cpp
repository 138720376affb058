#include "widgets/lineeditwithfocusgrab.h"

#include "app/uimetrics.h"

#include <QKeyEvent>
#include <QMouseEvent>

int LineEditWithFocusGrab::minimumValue()
{
    return roundUpToEven(uiMetric(10));
}

LineEditWithFocusGrab::LineEditWithFocusGrab(QWidget *parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setTextMargins(0, 0, 0, 0);
    setFrame(false);
    setMaxLength(4);
    setMinimumWidth(uiMetric(46));
    setFixedWidth(uiMetric(46));
    updateStyleSheet();
}

LineEditWithFocusGrab::~LineEditWithFocusGrab()
{
    releaseGrab();
}

void LineEditWithFocusGrab::releaseGrab()
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
}

bool LineEditWithFocusGrab::inRange(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= minimumValue() && v <= maximumValue;
}

int LineEditWithFocusGrab::clamped(const QString &text)
{
    return inRange(text) ? text.toInt() : minimumValue();
}

int LineEditWithFocusGrab::intValue() const
{
    if (!text().isEmpty())
        return clamped(text());
    return m_lastValue.isEmpty() ? minimumValue() : clamped(m_lastValue);
}

void LineEditWithFocusGrab::updateStyleSheet()
{
    const QString colour = m_active ? QStringLiteral("#fc7300") : QStringLiteral("#ffffff");
    setStyleSheet(QStringLiteral("background: transparent; border: 0px solid transparent;"
                                 "selection-color: %1;selection-background-color: transparent; "
                                 "color: %1; padding: 0 0px; margin: 0 0px;")
                      .arg(colour));
}

void LineEditWithFocusGrab::validateText()
{
    if (text().isEmpty() || !inRange(text())) {
        const QString restored =
            inRange(m_lastValue) ? m_lastValue : QString::number(minimumValue());
        setText(restored);
        emit textEdited(restored);
    }
    deselect();
    releaseGrab();
    m_active = false;
    updateStyleSheet();
}

void LineEditWithFocusGrab::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(event->pos())) {
        if (!text().isEmpty())
            m_lastValue = inRange(text()) ? text() : QString::number(minimumValue());
        clear();
        grabKeyboard();
        m_active = true;
        updateStyleSheet();
        emit mouseClicked();
    }
    QLineEdit::mousePressEvent(event);
}

void LineEditWithFocusGrab::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
}

void LineEditWithFocusGrab::keyPressEvent(QKeyEvent *event)
{
    event->setModifiers(Qt::NoModifier);
    QLineEdit::keyPressEvent(event);
}

void LineEditWithFocusGrab::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
}

void LineEditWithFocusGrab::focusOutEvent(QFocusEvent *event)
{
    releaseGrab();
    QLineEdit::focusOutEvent(event);
}

void LineEditWithFocusGrab::hideEvent(QHideEvent *event)
{
    releaseGrab();
    QLineEdit::hideEvent(event);
}
