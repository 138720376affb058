#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class SendLogDialog;
}

// Asks for an optional description of a problem before the log files are sent. The
// settings window owns one, opens it and does the sending on `sendLogs`.
class SendLogDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SendLogDialog(QWidget *parent = nullptr);
    ~SendLogDialog() override;

    // Empties the field and the kept description; the flag stays.
    void clear();
    // True once after a Send that kept a description.
    bool takeDescriptionFlag();
    QString description() const { return m_description; }

signals:
    void sendLogs();

private slots:
    void on_send_clicked();
    void on_cancel_clicked();

private:
    Ui::SendLogDialog *m_ui;
    QString m_description;
    bool m_hasDescription = false;
};
