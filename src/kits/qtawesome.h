#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Draws Font Awesome 4.7 glyphs (the font carried in the program's resources) as
// icons of any size and colour, and gives the icon font itself.
class QtAwesome : public QObject
{
    Q_OBJECT
public:
    explicit QtAwesome(QObject *parent = nullptr);

    // Loads the font; false when it could not be loaded (icons then stay empty).
    bool initFontAwesome();
    QString fontName() const { return m_fontName; }

    // The icon font at a pixel size.
    QFont font(int pixelSize) const;

    // The glyph as an icon. Options: "color" (QColor; also "color-disabled",
    // "color-active", "color-selected"), "scale-factor" (share of the side the glyph
    // fills, 0.9 by default), "text" (a character to draw instead of the glyph).
    QIcon icon(int character, const QVariantMap &options = QVariantMap()) const;

    void setDefaultOption(const QString &name, const QVariant &value);
    QVariant defaultOption(const QString &name) const { return m_defaults.value(name); }

    static QColor defaultColor() { return QColor(50, 50, 50); }

private:
    QString m_fontName;
    QVariantMap m_defaults;
};
