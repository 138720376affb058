#include "widgets/screenshotagreementform.h"

#include "ui_screenshotagreementform.h"

#include <QEvent>

ScreenshotAgreementForm::ScreenshotAgreementForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ScreenshotAgreementForm)
{
    ui->setupUi(this);
    ui->noAgreeButton->setCursor(Qt::PointingHandCursor);
    ui->agreeButton->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(" QPushButton#noAgreeButton{ background: red }"));
}

ScreenshotAgreementForm::~ScreenshotAgreementForm()
{
    delete ui;
}

void ScreenshotAgreementForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void ScreenshotAgreementForm::on_noAgreeButton_clicked()
{
    emit noAgree();
}

void ScreenshotAgreementForm::on_agreeButton_clicked()
{
    emit agree();
}
