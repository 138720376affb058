#include "widgets/notificationlabel.h"

#include <algorithm>

NotificationLabel::NotificationLabel(int size, const QColor &background, const QColor &textColor,
                                     QWidget *parent)
    : QLabel(parent), m_size(size)
{
    setContentsMargins(0, 0, 0, 0);
    setFixedSize(size, size);
    QFont f = font();
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setFamily(QStringLiteral("Open Sans"));
    f.setWeight(QFont::Black);
    f.setPixelSize(std::max(1, int(size * 0.55)));
    setFont(f);
    setStyleSheet(QStringLiteral("NotificationLabel {    border-radius: %1px;   background-color: "
                                 "%2;   color: %3;   border: none;   margin: 0px;   padding: 0px "
                                 "2px;}")
                      .arg(size / 2)
                      .arg(background.name(), textColor.name()));
    setAlignment(Qt::AlignCenter);
}

void NotificationLabel::setCount(int count)
{
    setText(QString::number(count));
    if (count > 99)
        setFixedSize(2 * m_size, m_size);
    else if (count > 10)
        setFixedSize(std::max(width(), int(m_size * 1.3)), m_size);
}
