#pragma once

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// Cached picture builders. Each builder keys its picture by a prefix and every input
// that changes it, looks the key up in the image cache's pixmap hash, draws on a miss
// and stores the result unless dontCache is set (the lookup is made either way).
//
// Builders with a ratio argument take logical sizes, draw at scaledSize(size, ratio)
// device pixels and return that ratio; the others take device pixels and return
// ratio 1 (svgLogo only sets its ratio). GUI thread only.
namespace PixmapUtils {

// Width and height times factor, each rounded half up.
QSize scaledSize(const QSize &size, double factor);

// ---- Avatars and logos (device pixels) ----

// Up to two upper-case letters: the first character and the one after the first blank
// ("-" counts as a blank); "?" for an empty name, "" for blanks and dashes only.
QString initials(const QString &name);
// The size inside a white ring: 95 %, grown by 1 when the width's margin would be odd.
QSize innerCircleSize(const QSize &size);

QPixmap roundedLogo(const QPixmap &source, const QSize &size, bool ring, int dontCache = 0);
QPixmap roundedLogoNoScale(const QPixmap &source, const QSize &size, bool ring, int dontCache = 0);
QPixmap textLogo(const QString &text, const QColor &textColour, const QColor &background,
                 const QSize &size, bool ring, int dontCache, int fontAdjust,
                 const QString &family);
QPixmap initialsLogo(const QString &name, const QColor &textColour, const QColor &background,
                     const QSize &size, bool ring, int dontCache, int fontAdjust,
                     const QString &family);
// A glyph of the icon font (the low 16 bits of glyph) on a metric 52 square.
QPixmap glyphLogo(uint glyph, const QColor &textColour, bool ring, const QColor &background,
                  int fontAdjust);
QPixmap defaultGlyphLogo();
// Writes eight glyph logos as "1.png" .. "8.png" into the working folder.
void dumpGlyphLogos();
QPixmap iconOnCircle(const QPixmap &icon, const QSize &size, const QColor &colour,
                     int dontCache = 0);
// Square corners on the left, rounded (radii, absolute) on the right.
QPixmap iconOnPill(const QPixmap &icon, const QSize &size, const QColor &colour, const QSize &radii,
                   int dontCache = 0);
// The avatar with a round badge holding text at its lower right.
QPixmap notificationLogo(const QPixmap &avatar, const QSize &size, const QString &text,
                         const QSize &badgeSize, const QColor &textColour,
                         const QColor &badgeColour, const QColor &ringColour, int dontCache = 0);
// The avatar with a status dot at its lower right.
QPixmap onlineLogo(const QPixmap &avatar, const QSize &size, const QColor &colour,
                   int dontCache = 0);
// A picture kept under a name and number: storeAvatar returns the one already kept, or
// keeps a non-null picture and returns null; findAvatar returns the kept one or null.
QPixmap storeAvatar(const QString &name, uint number, const QPixmap &picture);
QPixmap findAvatar(const QString &name, uint number);

// ---- Thumbnails and comment pictures (logical sizes, ratio) ----

struct FittedSize
{
    QSize picture;
    QSize box;
};
// The source size at the interface scale, fitted between minimum and maximum: the box
// that holds it and the picture's size inside the box.
FittedSize fitSize(const QSize &sourceSize, const QSize &minimum, const QSize &maximum);
// rect with the corners whose flags are set (1 top left, 2 top right, 4 bottom left,
// 8 bottom right) rounded by radius; corners 0 give the plain rectangle.
QPainterPath roundedPath(const QRect &rect, int radius, int corners);

QPixmap roundedRectPixmap(const QPixmap &source, const QSize &size, int radius,
                          const QColor &background, int dontCache, double ratio);
QPixmap roundedThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                         const QColor &background, double ratio, int dontCache = 0);
QPixmap roundedCroppedThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                                const QColor &background, double ratio, int dontCache = 0);
QPixmap roundedVideoThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                              bool playIcon, double ratio, const QColor &background,
                              int dontCache = 0);
QPixmap commentPicture(const QPixmap &source, const QSize &minimum, const QSize &maximum,
                       int radius, int corners, double ratio, const QColor &background,
                       int dontCache = 0);

// ---- Icons, spinner frames, pager buttons and wave bars ----

// Keeps the source's pixel size and ratio; what leaves the rectangle is cut off.
QPixmap rotatedPixmap(const QPixmap &source, bool smooth, int dontCache, double angle);
QPixmap spinnerArc(const QSize &size, int startAngle, int dontCache, double ratio);
QPixmap awesomeIcon(int glyph, int size, const QColor &colour, const QMargins &margins,
                    int dontCache, double ratio);
QPixmap rotatedBugIcon(QChar tag, const QSize &size, const QColor &colour, int angle, int dontCache,
                       double ratio);
QPixmap trimHandleIcon(const QSize &size, bool leftHandle, const QColor &colour, int dontCache = 0);
// disabledSide: 1 the previous button, 2 the next button, anything else neither.
QPixmap pagerButtons(bool previousHot, bool nextHot, int disabledSide, int dontCache, double ratio);
// A -1 side follows from the view box's aspect ratio.
QPixmap svgIcon(const QString &path, const QSize &size, int dontCache, double ratio);
QPixmap svgPixmap(const QString &path, const QSize &size, int margin, int dontCache, double ratio);
QPixmap svgLogo(const QString &path, const QSize &size, int dontCache, double ratio);
// Not cached: one bar per pair of values showing the second (0..128 of the height).
QPixmap audioWavePixmap(const QVector<int> &values, const QSize &size, const QColor &colour,
                        int played);

} // namespace PixmapUtils
