#pragma once

#include <QColor>

// Colours and glyphs the thumbnail buttons share.
namespace ImageButtonStyle {

inline QColor accent()
{
    return QColor(0x38, 0x6a, 0xb3);
}
inline QColor overlayGrey()
{
    return QColor(80, 80, 80, 127);
}

constexpr ushort crossGlyph = 0xE850;
constexpr ushort checkGlyph = 0xE80F;
constexpr ushort checkEmptyGlyph = 0xF096;

} // namespace ImageButtonStyle
