#pragma once

#include <QPushButton>

// The countdown length of the recording toolbar: 0.5, 1, 2 or 3 seconds, one click to
// the next, kept in the settings.
class RecordIntervalButton : public QPushButton
{
    Q_OBJECT
public:
    explicit RecordIntervalButton(QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    int index() const { return m_index; }
    QString currentText() const;
    void loadSavedInterval();

    // The look of the two round buttons, and the square their circle is drawn in.
    static void applyRoundLook(QPushButton *button);
    static QRect paintedSquare(const QSize &size);

signals:
    void interval(double sec);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onClicked();

    QString m_hint;
    int m_index = 0;
};
