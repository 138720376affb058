#pragma once

#include <QDialog>

class QTimer;
namespace Ui {
class IdleDialog;
}

// Asks whether the user still works after an idle spell and answers No by itself after
// sixty ticks. Accepted: the idle time counts as work; rejected: the timer stops.
class IdleDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int defaultTickMs = 1000;
    static constexpr int lastTick = 60;

    // tickMs: the countdown step; tests shorten it.
    explicit IdleDialog(QWidget *parent = nullptr, int tickMs = defaultTickMs);
    ~IdleDialog() override;

    int count() const { return m_count; }
    bool isCounting() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_yesButton_clicked();
    void on_noButton_clicked();

private:
    void step();
    // The first answer ends the countdown, so an answered dialog never answers again.
    void answer(bool yes);

    Ui::IdleDialog *m_ui;
    int m_count = 0;
    bool m_answered = false;
    QTimer *m_timer;
};
