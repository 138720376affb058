#include "picturetestkit.h"

#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "app/uimetrics.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

static QStringList g_warnings;
static QtMessageHandler g_previous = nullptr;

static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << QString::fromLatin1(context.category ? context.category : "") + ": " + text;
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, text);
}

static void loadResources()
{
    Q_INIT_RESOURCE(tavo_assets);
}

namespace PictureTestKit {

void setUp()
{
    loadResources();
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/tavo-font.ttf")) !=
            -1);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    ImageDownloader::pixmapCache().clear();
    if (!g_previous)
        g_previous = qInstallMessageHandler(collect);
    g_warnings.clear();
}

QStringList takeWarnings(bool allowSvgRemarks)
{
    QStringList seen;
    for (const QString &w : qAsConst(g_warnings)) {
        if (allowSvgRemarks && w.startsWith(QLatin1String("qt.svg")))
            continue;
        seen << w;
    }
    g_warnings.clear();
    return seen;
}

QImage image(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

int alphaAt(const QPixmap &pixmap, int x, int y)
{
    return qAlpha(image(pixmap).pixel(x, y));
}

QColor colourAt(const QPixmap &pixmap, int x, int y)
{
    return QColor::fromRgba(image(pixmap).pixel(x, y));
}

QRect inkBounds(const QPixmap &pixmap, int threshold)
{
    const QImage img = image(pixmap);
    QRect bounds;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > threshold)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(body);
    return f.fileName();
}

QPixmap solid(int w, int h, const QColor &colour)
{
    QPixmap pm(w, h);
    pm.fill(colour);
    return pm;
}

QPixmap sample(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(QRect(0, h / 4, w / 2, h - h / 4), Qt::red);
    p.fillRect(QRect(w / 2, h / 4, w - w / 2, h - h / 4), Qt::blue);
    p.end();
    return QPixmap::fromImage(img);
}

} // namespace PictureTestKit
