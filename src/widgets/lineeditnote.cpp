#include "widgets/lineeditnote.h"

#include "app/uimetrics.h"

#include <QFontMetrics>
#include <QPainter>

LineEditNote::LineEditNote(QWidget *parent) : QLineEdit(parent)
{
    init();
}

LineEditNote::LineEditNote(const QString &contents, QWidget *parent) : QLineEdit(contents, parent)
{
    init();
}

void LineEditNote::init()
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_noteOffset = QFontMetrics(font()).height() / 2;
    m_borderColor = Qt::blue;
    updateStyleSheet();
    setAlignment(Qt::AlignCenter);
}

void LineEditNote::setNote(const QString &note)
{
    m_note = note;
    m_paddedNote = QStringLiteral(" %1 ").arg(note);
}

void LineEditNote::setBorderColor(const QColor &borderColor)
{
    m_borderColor = borderColor;
    updateStyleSheet();
}

void LineEditNote::updateStyleSheet()
{
    setStyleSheet(QStringLiteral("border-color: %1; color: %2; background-color: %3; "
                                 "border-radius: %4;")
                      .arg(m_borderColor.name(QColor::HexArgb),
                           text().isEmpty() ? QStringLiteral("#8ab9ff") : QStringLiteral("#FFFFFF"),
                           QStringLiteral("#174588"), QString::number(uiMetric(3))));
}

void LineEditNote::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (m_note.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_borderColor);
    QRect box = QFontMetrics(font()).boundingRect(m_paddedNote);
    box.moveTo(uiMetric(15), m_noteOffset - (box.height() - 1) / 2);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(box, Qt::AlignCenter, m_paddedNote);
}
