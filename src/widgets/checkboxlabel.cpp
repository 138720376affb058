#include "widgets/checkboxlabel.h"

#include "app/uimetrics.h"
#include "widgets/checkboxcustom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

static const char *const hoverBackground = "#ececec";

CheckBoxLabel::CheckBoxLabel(QWidget *parent)
    : QFrame(parent), m_box(new CheckBoxCustom(this)), m_textLabel(new QLabel(this))
{
    const int side = uiMetric(18);
    m_box->setFixedSize(side, side);
    QFont glyphFont(QStringLiteral("Fontello"));
    glyphFont.setStyleStrategy(QFont::StyleStrategy(QFont::PreferQuality | QFont::PreferOutline));
    glyphFont.setPixelSize(side);
    m_box->setFont(glyphFont);
    m_box->setAlignment(Qt::AlignCenter);

    m_textLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->hide();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_box);
    layout->addWidget(m_textLabel);

    setStyleSheet(QStringLiteral("CheckBoxLabel{ background:transparent; border-radius: %1px; "
                                 "border-width: 0px; border-color: transparent; } "
                                 "CheckBoxLabel::hover{background:%2;}")
                      .arg(uiMetric(3))
                      .arg(QLatin1String(hoverBackground)));
}

void CheckBoxLabel::setText(const QString &text)
{
    m_textLabel->setText(text);
    m_textLabel->setVisible(!text.isEmpty());
}

void CheckBoxLabel::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_box->setChecked(checked);
}

bool CheckBoxLabel::isChecked() const
{
    return m_box->isChecked();
}

void CheckBoxLabel::setCornerRadius(int radius)
{
    QString corners;
    for (const char *corner :
         {"border-top-left-radius: %1px;", "border-top-right-radius: %1px;",
          "border-bottom-left-radius: %1px;", "border-bottom-right-radius: %1px;"})
        corners += QString::fromLatin1(corner).arg(radius);
    setStyleSheet(QStringLiteral("CheckBoxLabel{ background:transparent;  border-color: "
                                 "transparent; %1 } CheckBoxLabel::hover{background:%2;}")
                      .arg(corners, QLatin1String(hoverBackground)));
    layout()->setContentsMargins(uiMetric(3), 0, 0, 0);
}

void CheckBoxLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QFrame::mousePressEvent(event);
}

void CheckBoxLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (wasPressed && QRect(0, 0, width(), height()).contains(event->pos())) {
        m_checked = !m_checked;
        m_box->setChecked(m_checked);
        emit checked(m_checked);
    }
}
