#include "widgets/infodialog.h"

#include "app/constants.h"
#include "ui_infodialog.h"

InfoDialog::InfoDialog(QWidget *parent) : QDialog(parent), ui(new Ui::InfoDialog)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // A copy of the application's look, so a dialog without parent carries it too.
    setStyleSheet(applicationStyleSheet);
    ui->closeButton->setCursor(Qt::PointingHandCursor);
    setWindowTitle(tr("Tavo Time Tracker"));
    ui->label->setAlignment(Qt::AlignCenter);
}

InfoDialog::~InfoDialog()
{
    delete ui;
}

void InfoDialog::setText(const QString &text)
{
    ui->label->setText(text);
}

QString InfoDialog::text() const
{
    return ui->label->text();
}

void InfoDialog::on_closeButton_clicked()
{
    accept();
}
