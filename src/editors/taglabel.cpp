#include "editors/taglabel.h"

#include "app/constants.h"
#include "app/uimetrics.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TagLabel::TagLabel(QWidget *parent)
    : QFrame(parent), m_textLabel(new QLabel(this)),
      m_removeMark(new QLabel(QStringLiteral(" \u00d7 "), this)),
      m_arrowMark(new QLabel(QStringLiteral(" >"), this))
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);

    QFont bold = m_textLabel->font();
    bold.setWeight(QFont::Bold);
    m_textLabel->setFont(bold);
    m_removeMark->setFont(bold);
    const QFontMetrics boldMetrics(bold);
    layout->setContentsMargins(boldMetrics.horizontalAdvance(QStringLiteral("  ")), uiMetric(2), 0,
                               uiMetric(2));

    // Tag names come from the service: never rich text.
    for (QLabel *label : {m_textLabel, m_removeMark, m_arrowMark})
        label->setTextFormat(Qt::PlainText);
    m_textLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Both marks take the same width, so the chip keeps its width whichever shows.
    const int markWidth = boldMetrics.horizontalAdvance(QStringLiteral("   >"));
    for (QLabel *mark : {m_removeMark, m_arrowMark}) {
        mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        mark->setFixedWidth(markWidth);
        mark->setStyleSheet(QStringLiteral("color:#2d5da3;"));
    }
    m_removeMark->setAlignment(Qt::AlignCenter);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_arrowMark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    layout->addWidget(m_textLabel);
    layout->addWidget(m_removeMark);
    layout->addWidget(m_arrowMark);
    m_removeMark->hide();

    setStyleSheet(QStringLiteral("TagLabel{ background:transparent; border-radius: %1px; "
                                 "border-width: 0px; border-color: transparent; } "
                                 "TagLabel::hover{background:%2;}")
                      .arg(uiMetric(3))
                      .arg(hoverBackgroundColor.name()));
}

void TagLabel::setText(const QString &text)
{
    m_text = text;
    m_textLabel->setText(text);
}

void TagLabel::hideMarks()
{
    m_removeMark->hide();
    m_arrowMark->hide();
}

void TagLabel::showArrow()
{
    m_arrowMark->show();
    m_removeMark->hide();
}

void TagLabel::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    emit clicked();
    hide();
}

void TagLabel::enterEvent(QEvent *)
{
    if (!isEnabled())
        return;
    m_removeMark->show();
    m_arrowMark->hide();
}

void TagLabel::leaveEvent(QEvent *)
{
    if (!isEnabled())
        return;
    m_removeMark->hide();
    m_arrowMark->show();
    emit mouseLeaved();
}
