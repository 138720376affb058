#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

class LineEditWithFocusGrab;
class QRegExpValidator;

namespace Ui {
class InputFrameSizeLocker;
}

// The capture overlay's width and height fields with the lock beside them. The lock and
// the locked size live in Globals, so the next overlay opens with them.
class InputFrameSizeLocker : public QWidget
{
    Q_OBJECT
public:
    explicit InputFrameSizeLocker(QWidget *parent);
    ~InputFrameSizeLocker() override;

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    QSize frameSize() const;
    void setFrameSize(const QSize &size);
    // The overlay took a size the user did not type: the lock is released for this
    // locker's life, and the lock in force before comes back when it goes.
    void frameSizeChangedOutside(const QSize &size);
    // A click of the overlay outside both fields ends their input.
    void finishEditingOutside(const QPoint &point);

signals:
    void sizeEdited(QSize size);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void toggleLock();
    void showLock(bool locked);
    void sizeTyped(LineEditWithFocusGrab *field, const QString &text);

    Ui::InputFrameSizeLocker *m_ui;
    QRegExpValidator *m_validator = nullptr;
    bool m_locked = false;
    bool m_keepStoredLock = false;
};
