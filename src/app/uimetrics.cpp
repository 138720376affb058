#include "app/uimetrics.h"

#include "app/constants.h"
#include "settings/settings.h"

#include <cmath>

int baseFontPixelSize = 0;
int uiMetricTable[uiMetricTableSize] = {};

int hairlineWidth = 0;
int contentWidth = 0;
int roundIconSize = 0;
int iconGlyphSize = 0;
int propertyIconSize = 0;
int settingsTextSize = 0;
double imageScale = 0.0;
int commentImageWidth = 0;
int uiScaleFactor = 0;
int defaultIconFontSize = 0;
int iconButtonSize = 0;

QColor avatarStatusBlue;
QColor avatarStatusGreen;
unsigned commentBackgroundRgb = 0;

namespace {
const int tableSizes[uiMetricTableSize - 1] = {1,  2,  3,  4,  5,  6,  7,   8,   9,   10, 11,
                                               12, 13, 14, 15, 16, 17, 18,  19,  20,  25, 30,
                                               40, 50, 60, 70, 80, 90, 100, 180, 200, 250};
} // namespace

int uiMetricTableIndex(int designSize)
{
    for (int i = 0; i < uiMetricTableSize - 1; ++i) {
        if (tableSizes[i] == designSize)
            return i;
    }
    return -1;
}

int uiMetricForBase(int designSize, int basePixelSize)
{
    // floor(N x base / 15 + 1/2) in integers: exact, halves go up.
    return (2 * designSize * basePixelSize + 15) / 30;
}

int uiMetric(int designSize)
{
    return uiMetricForBase(designSize, baseFontPixelSize);
}

void initUiMetrics()
{
    initUiMetrics(Settings::savedScaleFactor());
}

void initUiMetrics(int scaleFactor)
{
    for (int i = 0; i < uiMetricTableSize - 1; ++i)
        uiMetricTable[i] = uiMetric(tableSizes[i]);
    uiMetricTable[uiMetricEven10Index] = roundUpToEven(uiMetric(10));

    hairlineWidth = qMax(1, uiMetric(1));
    contentWidth = uiMetric(915) + 2 * uiMetric(20) - 2 * uiMetric(38);
    const int m33 = uiMetric(33);
    roundIconSize = (3 * m33 + 1) / 2; // round(1.5 x m33), halves up
    if ((roundIconSize - m33) % 2 != 0)
        roundIconSize += 1;
    iconGlyphSize = 2 * m33 / 3;
    propertyIconSize = iconGlyphSize * 64 / 40;
    defaultIconFontSize = iconGlyphSize;
    iconButtonSize = propertyIconSize;
    settingsTextSize = uiMetric(10 + scaleMetricExtra.value(scaleFactor, 0));
    uiScaleFactor = scaleFactor;
    imageScale = scaleFactor / 100.0;
    commentImageWidth = int(std::floor(565.0 * scaleFactor / 100.0 + 0.5));

    avatarStatusBlue = QColor(0x589ae8);
    avatarStatusGreen = QColor(0x238e24);
    commentBackgroundRgb = 0xfbfbfb;

    const int m5even = roundUpToEven(uiMetric(5));
    const int m12even = roundUpToEven(uiMetric(12));
    const int m3 = uiMetric(3);
    applicationStyleSheet = applicationStyleSheetTemplate()
                                .arg(uiMetric(26))                // %1
                                .arg(m3)                          // %2
                                .arg(uiMetric(8))                 // %3
                                .arg(uiMetric(26))                // %4
                                .arg(uiMetric(8))                 // %5
                                .arg(m3)                          // %6
                                .arg(uiMetric(9))                 // %7
                                .arg(hairlineWidth)               // %8
                                .arg(m3)                          // %9
                                .arg(separatorColor.name())       // %10
                                .arg(uiMetric(15))                // %11
                                .arg(m3)                          // %12
                                .arg(primaryBlueColor.name())     // %13
                                .arg(mutedBlueColor.name())       // %14
                                .arg(uiMetric(30))                // %15
                                .arg(uiMetric(10))                // %16
                                .arg(uiMetric(10))                // %17
                                .arg(m3)                          // %18
                                .arg(uiMetric(4))                 // %19
                                .arg(uiMetric(20))                // %20
                                .arg(hairlineWidth)               // %21
                                .arg(separatorColor.name())       // %22
                                .arg(lightBackgroundColor.name()) // %23
                                .arg(m5even)                      // %24
                                .arg(uiMetric(2))                 // %25
                                .arg(m12even)                     // %26
                                .arg((m12even - m5even) / 2)      // %27
                                .arg(m3)                          // %28
                                .arg(m3)                          // %29
                                .arg(uiMetric(14))                // %30
                                .arg(m3)                          // %31
                                .arg(m3)                          // %32
                                .arg(m3)                          // %33
                                .arg(paleBackgroundColor.name())  // %34
                                .arg(m3)                          // %35
                                .arg(uiMetric(14))                // %36
                                .arg(-uiMetric(5))                // %37
                                .arg(uiMetric(8))                 // %38
                                .arg(uiMetric(12))                // %39
                                .arg(settingsTextSize)            // %40
                                .arg(settingsTextSize / 2 * 2)    // %41
                                .arg(uiMetric(16))                // %42
                                .arg(m3)                          // %43
                                .arg(uiMetric(4))                 // %44
                                .arg(uiMetric(20));               // %45
}
