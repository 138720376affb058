#pragma once

#include <QScrollArea>

// A scroll area that keeps the relative position of its vertical bar when the scrolled
// range changes and reports when that bar shows or hides.
class ScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);

    bool isVerticalScrollBarShown() const { return m_shown; }
    int verticalScrollBarWidth() const;

signals:
    void verticalScrollBarShown(bool on, int width);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private slots:
    void onRangeChanged(int min, int max);

private:
    bool m_shown;
    int m_rangeMaximum = 0;
};
