#pragma once

#include "widgets/clickablelabel.h"

// A gallery thumbnail with a selection check: an empty box under the pointer, a check
// mark on the accent colour while selected.
class ImageButtonBig : public ClickableLabel
{
    Q_OBJECT
public:
    explicit ImageButtonBig(QWidget *parent = nullptr);

    ClickableLabel *checkLabel() const { return m_checkLabel; }
    // 0 picture, 1 video, 3 empty slot; only stored.
    void setContentType(int type) { m_contentType = type; }
    int contentType() const { return m_contentType; }
    // Shows the state and the check exactly when selected; emits nothing.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // The owner's data about the item; never read here.
    QString itemText;
    int itemIndex = -1;
    QString itemText2;

signals:
    void dragAndDrop();
    void selected(bool selected);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showSelection(bool selected);

    ClickableLabel *m_checkLabel;
    int m_contentType = 3;
    bool m_dragCandidate = false;
    bool m_selected = false;
};
