#pragma once

#include "widgets/clickablelabel.h"

// A thumbnail of the recent-capture strip with a close button shown under the pointer.
class ImageButton : public ClickableLabel
{
    Q_OBJECT
public:
    explicit ImageButton(QWidget *parent = nullptr);

    ClickableLabel *closeLabel() const { return m_closeLabel; }
    void setCloseHidden(bool hidden);
    // 1 marks a video item, whose close button never shows.
    void setMode(int mode);
    int mode() const { return m_mode; }

    // The owner's data about the item; never read here.
    QString itemText;
    int itemIndex = -1;

signals:
    void buttonClose();
    void dragAndDrop();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ClickableLabel *m_closeLabel;
    int m_mode = 3;
    bool m_dragCandidate = false;
};
