#include "widgets/whitedialogwidgetoverlay.h"

#include "app/uimetrics.h"

#include <QPushButton>
#include <QVBoxLayout>

WhiteDialogWidgetOverlay::WhiteDialogWidgetOverlay(QWidget *parent)
    : WidgetOverlay(parent), m_contentLayout(new QVBoxLayout),
      m_cancelButton(new QPushButton(this)), m_acceptButton(new QPushButton(this))
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("whiteBackground"));
    box->setStyleSheet(QStringLiteral("#whiteBackground { background-color: white; border: 1px "
                                      "solid lightGray;border-radius: %1px } QCheckBox{background: "
                                      "white;} QLineEdit {background: white;}")
                           .arg(uiMetric(3)));
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(0);
    const int margin = uiMetric(18);
    boxLayout->setContentsMargins(margin, margin, margin, margin);

    QFont cancelFont(QStringLiteral("Arial"));
    cancelFont.setPixelSize(baseFontPixelSize);
    QFont acceptFont = cancelFont;
    cancelFont.setWeight(QFont::Bold);
    acceptFont.setWeight(QFont::Normal);
    m_cancelButton->setFont(cancelFont);
    m_acceptButton->setFont(acceptFont);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_acceptButton->setCursor(Qt::PointingHandCursor);
    m_acceptButton->setAutoDefault(true);

    connect(m_cancelButton, &QPushButton::clicked, this, &WhiteDialogWidgetOverlay::cancel);
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: %2px; color: "
                       "#5070f0; background-color: white; padding: %1px }")
            .arg(uiMetric(10))
            .arg(uiMetric(3)));
    m_acceptButton->setStyleSheet(buttonStyle(QColor(0x38, 0x6a, 0xb3), QColor(0x74, 0x94, 0xc3),
                                              14, 35, 3, QStringLiteral("white")));
    connect(m_acceptButton, &QPushButton::clicked, this, &WhiteDialogWidgetOverlay::accept);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_acceptButton);

    boxLayout->addLayout(m_contentLayout);
    boxLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box, 0, Qt::AlignCenter);
}

QString WhiteDialogWidgetOverlay::buttonStyle(const QColor &background,
                                              const QColor &hoverBackground, int verticalPadding,
                                              int horizontalPadding, int radius,
                                              const QString &textColor)
{
    return QStringLiteral("QPushButton { background: %1; color: %6; border-radius: %5px; "
                          "border-width: 0px;border-color: transparent; padding-top: %3px; "
                          "padding-bottom: %3px;padding-left: %4px; padding-right: "
                          "%4px;}QPushButton:hover { background: %2; }")
        .arg(background.name(QColor::HexArgb), hoverBackground.name(QColor::HexArgb))
        .arg(uiMetric(verticalPadding))
        .arg(uiMetric(horizontalPadding))
        .arg(uiMetric(radius))
        .arg(textColor);
}

void WhiteDialogWidgetOverlay::setButtonTexts(const QString &cancel, const QString &accept)
{
    m_cancelButton->setText(cancel);
    m_acceptButton->setText(accept);
}

void WhiteDialogWidgetOverlay::setButtonsStyle(const QColor &background,
                                               const QColor &hoverBackground, int verticalPadding,
                                               int horizontalPadding, int radius,
                                               const QColor &textColor)
{
    const QString style = buttonStyle(background, hoverBackground, verticalPadding,
                                      horizontalPadding, radius, textColor.name(QColor::HexArgb));
    m_acceptButton->setStyleSheet(style);
    m_cancelButton->setStyleSheet(style);
}

void WhiteDialogWidgetOverlay::accept()
{
    close();
    emit accepted();
    deleteLater();
}

void WhiteDialogWidgetOverlay::cancel()
{
    close();
    deleteLater();
}
