#pragma once

#include <QtGlobal>

class QImage;
class QPainter;

// Exported by Qt Widgets (its pixmap filters), declared by no public header.
Q_DECL_IMPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality,
                                bool alphaOnly, int transposed = 0);
