#pragma once

#include "widgets/clickablelabel.h"

// The tile that opens the gallery; a plain clickable label that tracks drags like the
// thumbnails but never reports one.
class GalleryButton : public ClickableLabel
{
    Q_OBJECT
public:
    explicit GalleryButton(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_dragCandidate = false;
};
