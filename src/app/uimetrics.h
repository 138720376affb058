#pragma once

#include <QColor>
#include <QString>

// Interface sizes are designed for a 15-pixel base font. At start-up the installed
// application font's pixel size becomes baseFontPixelSize and initUiMetrics() converts
// every design size once; everything here is read-only afterwards.

// Pixel size of the installed application font (14 at a scale factor of 100).
extern int baseFontPixelSize;

// Metric N for N = 1..20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 180, 200, 250, then
// metric 10 rounded up to even (uiMetricEven10Index).
constexpr int uiMetricTableSize = 33;
constexpr int uiMetricEven10Index = 32;
extern int uiMetricTable[uiMetricTableSize];
// The table index of design size N, or -1 when the table does not hold it.
int uiMetricTableIndex(int designSize);

// Design size N at the running font: round(N x base / 15), halves up. Any N.
int uiMetric(int designSize);
int uiMetricForBase(int designSize, int basePixelSize);
inline int roundUpToEven(int v)
{
    return v + (v % 2);
}

// Derived values.
extern int hairlineWidth;       // metric 1, at least 1
extern int contentWidth;        // metric 915 + 2 x metric 20 - 2 x metric 38
extern int roundIconSize;       // round(1.5 x metric 33), made to differ evenly from metric 33
extern int iconGlyphSize;       // 2 x metric 33 / 3: the default icon-font pixel size
extern int propertyIconSize;    // iconGlyphSize x 64 / 40: the side of square icon buttons
extern int settingsTextSize;    // metric (10 + the extra of the scale factor)
extern double imageScale;       // scale factor / 100
extern int commentImageWidth;   // round(565 x scale factor / 100)
extern int uiScaleFactor;       // the interface scale factor in percent
extern int defaultIconFontSize; // the same as iconGlyphSize
extern int iconButtonSize;      // the same as propertyIconSize

// Colours the widgets read as copies.
extern QColor avatarStatusBlue;       // #589ae8
extern QColor avatarStatusGreen;      // #238e24
extern unsigned commentBackgroundRgb; // #fbfbfb

// Computes everything above and fills applicationStyleSheet (constants.h) for the
// saved interface scale factor. Call once, after the application font is installed
// and before any widget exists.
void initUiMetrics();
// The same for a given scale factor (percent).
void initUiMetrics(int scaleFactor);

// The application style sheet template: placeholders %1..%45, filled by initUiMetrics.
QString applicationStyleSheetTemplate();
constexpr int applicationStyleSheetPlaceholders = 45;
