#include "widgets/animatedlabel.h"

#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "widgets/countdownwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

AnimatedLabel::AnimatedLabel(QWidget *parent)
    : QWidget(parent), m_holdTimer(new QTimer(this)),
      m_showAnimation(new QPropertyAnimation(this, "geometry", this)),
      m_hideAnimation(new QPropertyAnimation(this, "geometry", this)), m_padding(uiMetric(15)),
      m_textLabel(new QLabel(this)), m_countdown(new CountdownWidget(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("AnimatedLabel { background-color: rgba(0, 0, 0, "
                                 "0.85);border-radius: %1px; }")
                      .arg(uiMetric(3)));
    m_showAnimation->setDuration(300);
    m_hideAnimation->setDuration(300);
    m_holdTimer->setInterval(1000);
    m_holdTimer->setSingleShot(true);

    connect(m_showAnimation, &QPropertyAnimation::finished, m_holdTimer,
            QOverload<>::of(&QTimer::start));
    connect(m_holdTimer, &QTimer::timeout, this, &AnimatedLabel::holdEnded);
    connect(m_hideAnimation, &QPropertyAnimation::finished, this, &AnimatedLabel::stop);
    connect(m_showAnimation, &QPropertyAnimation::finished, m_countdown, &CountdownWidget::restart);

    m_textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_textLabel->setStyleSheet(QStringLiteral("QLabel { color: %2; }").arg(textColor().name()));

    auto *row = new QHBoxLayout;
    row->addWidget(m_textLabel);
    auto *column = new QVBoxLayout;
    column->addItem(new QSpacerItem(0, uiMetric(2), QSizePolicy::Minimum, QSizePolicy::Minimum));
    column->addWidget(m_countdown);
    row->addLayout(column);
    row->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    row->setSpacing(uiMetric(15));
    setLayout(row);
}

QColor AnimatedLabel::textColor()
{
    return QColor(0xc7, 0xc7, 0xc7);
}

void AnimatedLabel::setText(const QString &text)
{
    m_textLabel->setText(text);
}

QString AnimatedLabel::text() const
{
    return m_textLabel->text();
}

void AnimatedLabel::setTimings(int showMs, int holdMs, int hideMs, bool withCountdown)
{
    m_countdownShown = withCountdown;
    m_countdown->setVisible(withCountdown);
    // A negative hold means "until stopped": no step or hold interval comes from it.
    if (withCountdown && holdMs >= 0)
        m_countdown->setStepInterval(holdMs / 4);
    m_showAnimation->setDuration(std::max(0, showMs));
    m_holdInterval = holdMs;
    if (holdMs >= 0)
        m_holdTimer->setInterval(holdMs);
    m_hideAnimation->setDuration(std::max(0, hideMs));
}

void AnimatedLabel::setLabelStyle(QScreen *screen)
{
    if (!screen)
        return;
    m_padding = uiMetric(15);
    const QString sheet = QStringLiteral("QLabel { font-size: %1px; color: %2; }")
                              .arg(uiMetric(14))
                              .arg(textColor().name());
    // Setting a sheet polishes the label again even when it is the same one.
    if (m_textLabel->styleSheet() != sheet)
        m_textLabel->setStyleSheet(sheet);
    m_textLabel->ensurePolished();
    const QRect textRect = m_textLabel->fontMetrics().boundingRect(m_textLabel->text());
    int w = textRect.width() + 2 * m_padding;
    if (m_countdownShown)
        w += 3 * uiMetric(5) + 2 * uiMetric(2) + uiMetric(15);
    const int h = textRect.height() + uiMetric(2) + uiMetric(15);
    const QRect area = screenGeometry(screen);
    const QPoint origin = virtualDesktopGeometry().topLeft();
    const int border = m_padding / 2 + uiMetric(100) + uiMetric(10) / 2;
    const int left = area.left() + border + (area.width() - 2 * border - w) / 2;
    const QRect resting(QPoint(left, area.top() + uiMetric(5)) - origin, QSize(w, h));
    const QRect lowered = resting.translated(0, uiMetric(5));
    setFixedHeight(h);
    setFixedWidth(w);
    m_showAnimation->setStartValue(resting);
    m_showAnimation->setEndValue(lowered);
    m_hideAnimation->setStartValue(lowered);
    m_hideAnimation->setEndValue(resting);
}

void AnimatedLabel::start()
{
    show();
    m_showAnimation->start();
}

void AnimatedLabel::stop()
{
    hide();
    m_holdTimer->stop();
    m_showAnimation->stop();
    m_hideAnimation->stop();
}

void AnimatedLabel::rollDown()
{
    if (isVisible())
        m_holdTimer->start();
}

void AnimatedLabel::holdEnded()
{
    if (m_holdInterval >= 0)
        m_hideAnimation->start();
}

void AnimatedLabel::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
