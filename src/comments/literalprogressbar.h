#pragma once

#include <QProgressBar>

// A progress bar whose format is shown as it is: "%p", "%v" and "%m" in a file name stay
// literal instead of being replaced by the bar's numbers.
class LiteralProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit LiteralProgressBar(QWidget *parent = nullptr) : QProgressBar(parent) {}

    QString text() const override;

    // Byte counts as the bar's int range holds them: both scaled down by the same
    // divisor when the total passes it. An unknown total (0 or less) changes nothing.
    void setBytes(qint64 sent, qint64 total);
};
