#include "kits/qtawesome.h"

#include <QDebug>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>

namespace {

const char *const fontResource = ":/assets/fonts/fontawesome-webfont.ttf";

class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(const QString &family, const QString &text, const QVariantMap &options)
        : m_family(family), m_text(text), m_options(options)
    {
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(*this); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const char *key = "color";
        if (mode == QIcon::Disabled)
            key = "color-disabled";
        else if (mode == QIcon::Active)
            key = "color-active";
        else if (mode == QIcon::Selected)
            key = "color-selected";
        QVariant colour = m_options.value(QLatin1String(key));
        if (!colour.isValid())
            colour = m_options.value(QStringLiteral("color"));
        const double scale = m_options.value(QStringLiteral("scale-factor"), 0.9).toDouble();

        QFont font(m_family);
        font.setPixelSize(qMax(1, qRound(rect.height() * scale)));
        painter->save();
        painter->setPen(colour.value<QColor>());
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter | Qt::AlignVCenter, m_text);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    QString m_family;
    QString m_text;
    QVariantMap m_options;
};

} // namespace

QtAwesome::QtAwesome(QObject *parent) : QObject(parent)
{
    m_defaults.insert(QStringLiteral("color"), defaultColor());
    m_defaults.insert(QStringLiteral("color-disabled"), QColor(70, 70, 70, 60));
    m_defaults.insert(QStringLiteral("color-active"), QColor(10, 10, 10));
    m_defaults.insert(QStringLiteral("color-selected"), QColor(10, 10, 10));
    m_defaults.insert(QStringLiteral("scale-factor"), 0.9);
}

bool QtAwesome::initFontAwesome()
{
    if (!m_fontName.isEmpty())
        return true;
    Q_INIT_RESOURCE(tavo_assets);
    const int id = QFontDatabase::addApplicationFont(QLatin1String(fontResource));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        qWarning() << "QtAwesome: cannot load" << fontResource;
        return false;
    }
    m_fontName = families.first();
    return true;
}

QFont QtAwesome::font(int pixelSize) const
{
    QFont font(m_fontName);
    font.setPixelSize(qMax(1, pixelSize));
    return font;
}

QIcon QtAwesome::icon(int character, const QVariantMap &options) const
{
    QVariantMap merged = m_defaults;
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        merged.insert(it.key(), it.value());
    // A colour given only for the normal mode serves every mode.
    if (options.contains(QStringLiteral("color"))) {
        for (const char *key : {"color-active", "color-selected"}) {
            if (!options.contains(QLatin1String(key)))
                merged.insert(QLatin1String(key), options.value(QStringLiteral("color")));
        }
    }
    QString text = merged.value(QStringLiteral("text")).toString();
    if (text.isEmpty())
        text = QString(QChar(uint(character)));
    return QIcon(new GlyphIconEngine(m_fontName, text, merged));
}

void QtAwesome::setDefaultOption(const QString &name, const QVariant &value)
{
    m_defaults.insert(name, value);
}
