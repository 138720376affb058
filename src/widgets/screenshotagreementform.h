#pragma once

#include <QWidget>

namespace Ui {
class ScreenshotAgreementForm;
}

// The page that asks, before the first timer start, for consent to screenshots.
// It keeps no state: each click is one signal, as often as the user answers.
class ScreenshotAgreementForm : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenshotAgreementForm(QWidget *parent = nullptr);
    ~ScreenshotAgreementForm() override;

signals:
    void noAgree();
    void agree();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_noAgreeButton_clicked();
    void on_agreeButton_clicked();

private:
    Ui::ScreenshotAgreementForm *ui;
};
