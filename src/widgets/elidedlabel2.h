#pragma once

#include <QLabel>

// A label that can lay its text out on several lines and cut the last line that fits
// with an ellipsis, reporting when that changes.
class ElidedLabel2 : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel2(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setElide(bool on) { m_elide = on; }
    bool isElide() const { return m_elide; }

signals:
    void textElided(bool elided);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_elide = false;
    // Starts true, so the first painting that finds nothing cut reports it.
    bool m_lastElided = true;
};
