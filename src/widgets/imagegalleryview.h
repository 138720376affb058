#pragma once

#include <QTableView>

// The gallery's table: a pointing hand over cells.
class ImageGalleryView : public QTableView
{
public:
    explicit ImageGalleryView(QWidget *parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
