#include "app/sendlogdialog.h"

#include "ui_sendlogdialog.h"

SendLogDialog::SendLogDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::SendLogDialog)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("SendLogDialog {background-color:white}"));
}

SendLogDialog::~SendLogDialog()
{
    delete m_ui;
}

void SendLogDialog::clear()
{
    m_ui->textEdit->clear();
    m_description = QString();
}

bool SendLogDialog::takeDescriptionFlag()
{
    const bool flag = m_hasDescription;
    m_hasDescription = false;
    return flag;
}

void SendLogDialog::on_send_clicked()
{
    if (!m_ui->textEdit->document()->isEmpty()) {
        m_description = m_ui->textEdit->toPlainText();
        m_hasDescription = true;
    }
    emit sendLogs();
    close();
}

void SendLogDialog::on_cancel_clicked()
{
    close();
}
