#include "widgets/hintwidget.h"

#include "ui_hintwidget.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "settings/settings.h"

#include <QTimer>

HintWidget::HintWidget(QWidget *parent) : QFrame(parent), ui(new Ui::HintWidget)
{
    setStyleSheet(QStringLiteral("HintWidget {background-color: white; border-radius: %1px; "
                                 "border: 1px solid #dadada; margin-top: %2px;}")
                      .arg(uiMetric(3) + 1)
                      .arg(uiMetric(15)));
    ui->setupUi(this);
    ui->hint->clear();

    QFont closeFont = ui->closeButton->font();
    closeFont.setFamily(QStringLiteral("Fontello"));
    ui->closeButton->setFont(closeFont);
    ui->closeButton->setFixedSize(uiMetric(25), uiMetric(25));
    ui->closeButton->setText(QString(QChar(0xE908)));
    ui->closeButton->setTextColor(Qt::gray);
    ui->closeButton->setHoverTextColor(Qt::gray);
    ui->closeButton->setBorderRadius(uiMetric(3));

    connect(ui->closeButton, &ClickableLabel::clicked, this, [this] {
        setHintEnabled(false);
        ui->hint->clear();
        emit hintUpdated();
    });

    QTimer::singleShot(
        10, this, [this] { setHintEnabled(Globals::instance()->settings()->showHintAboutApp()); });
}

HintWidget::~HintWidget()
{
    delete ui;
}

void HintWidget::showRandomHint()
{
    if (!ui->hint->text().isEmpty() || !m_hintEnabled)
        return;
    ui->hint->setText(Globals::instance()->nextCaptureHint());
    adjustSize();
}

void HintWidget::setHintEnabled(bool enabled)
{
    m_hintEnabled = enabled;
    setVisible(enabled);
}

void HintWidget::clearHint()
{
    ui->hint->clear();
}

QString HintWidget::hintText() const
{
    return ui->hint->text();
}

ClickableLabel *HintWidget::closeButton() const
{
    return ui->closeButton;
}
