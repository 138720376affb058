#pragma once

#include <QDialog>

namespace Ui {
class InfoDialog;
}

// The program's message box: a centred text and a Close button, on top of other
// windows, not modal. It deletes itself when closed.
class InfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InfoDialog(QWidget *parent = nullptr);
    ~InfoDialog() override;

    void setText(const QString &text);
    QString text() const;

private slots:
    void on_closeButton_clicked();

private:
    Ui::InfoDialog *ui;
};
