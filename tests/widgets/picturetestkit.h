#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class QTemporaryDir;

// Shared set-up and pixel checks of the picture builder tests.
namespace PictureTestKit {

// Resources and the icon font loaded, metric N = N pixels (15-pixel base font), interface
// scale 100 %, an empty pixmap cache, and every warning of the process collected.
void setUp();
// Warnings and criticals seen since the last call (qt.svg parse remarks excluded when
// allowSvgRemarks is set).
QStringList takeWarnings(bool allowSvgRemarks = false);

QImage image(const QPixmap &pixmap);
int alphaAt(const QPixmap &pixmap, int x, int y);
QColor colourAt(const QPixmap &pixmap, int x, int y);
// The smallest rectangle holding every pixel with alpha above threshold.
QRect inkBounds(const QPixmap &pixmap, int threshold = 0);
// Writes body into the named file of dir; returns its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &body);
// A w x h picture in one colour.
QPixmap solid(int w, int h, const QColor &colour);
// A picture whose left half is red and right half blue, with a transparent band at the
// top, so that fitting, cropping and transparency show.
QPixmap sample(int w, int h);

} // namespace PictureTestKit
