// The builders' cache protocol: every input is in the key, equal inputs give the stored
// picture, the don't-cache flag skips only the store, and the hash keeps to its budget.
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "picturetestkit.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace PictureTestKit;

namespace {

// A builder called with its base inputs (variant 0) or with one input changed (variant
// i = the i-th name in inputs).
struct Builder
{
    QStringList inputs;
    std::function<QPixmap(int variant, int dontCache)> call;
    bool hasDontCache = true;
};

bool samePicture(const QPixmap &a, const QPixmap &b)
{
    return image(a) == image(b) && a.devicePixelRatio() == b.devicePixelRatio();
}

} // namespace

class TestPixmapUtilsCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { ImageDownloader::pixmapCache().clear(); }
    void everyInputChangesThePicture_data();
    void everyInputChangesThePicture();
    void equalInputsReturnTheStoredPicture_data();
    void equalInputsReturnTheStoredPicture();
    void dontCacheSkipsOnlyTheStore_data();
    void dontCacheSkipsOnlyTheStore();
    void keyForms_data();
    void keyForms();
    void pillAndCircleNeverShare();
    void manyLogosStayWithinBudget();
    void residentMemoryFollowsTheBudget();

private:
    QTemporaryDir m_dir;
    QString m_svgA, m_svgB, m_svgPercent;
    QPixmap m_sourceA, m_sourceB, m_sourceARatio2;
    std::map<QString, Builder> m_builders;
};

void TestPixmapUtilsCache::initTestCase()
{
    setUp();
    QVERIFY(m_dir.isValid());
    m_svgA = writeFile(m_dir, "a.svg",
                       "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 24' width='48' "
                       "height='24'><rect x='0' y='0' width='24' height='24' fill='#ff0000'/>"
                       "<circle cx='36' cy='12' r='10' fill='#0000ff'/></svg>");
    m_svgB = writeFile(m_dir, "b.svg",
                       "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 24' width='48' "
                       "height='24'><rect x='24' y='0' width='24' height='24' fill='#00ff00'/>"
                       "</svg>");
    m_svgPercent = writeFile(m_dir, "x%2y.svg",
                             "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                             "<rect width='10' height='10' fill='#000'/></svg>");
    m_sourceA = sample(60, 40);
    m_sourceB = sample(40, 60);
    m_sourceARatio2 = sample(60, 40);
    m_sourceARatio2.setDevicePixelRatio(2);

    using namespace PixmapUtils;
    const QPixmap a = m_sourceA, b = m_sourceB, a2 = m_sourceARatio2;
    const QString svgA = m_svgA, svgB = m_svgB;
    const QColor black(Qt::black), red(Qt::red), halfRed(255, 0, 0, 128);
    auto pick = [](int variant, int which, auto base, auto changed) {
        return variant == which ? changed : base;
    };

    m_builders["rotatedPixmap"] = {
        {"source", "smooth", "angle", "source ratio"}, [=](int v, int dc) {
            const QPixmap src = v == 1 ? b : v == 4 ? a2 : a;
            return rotatedPixmap(src, pick(v, 2, false, true), dc, pick(v, 3, 30.0, 45.0));
        }};
    m_builders["spinnerArc"] = {{"size", "start angle", "ratio"}, [=](int v, int dc) {
                                    return spinnerArc(pick(v, 1, QSize(28, 28), QSize(35, 35)),
                                                      pick(v, 2, 0, 18), dc, pick(v, 3, 1.0, 2.0));
                                }};
    m_builders["awesomeIcon"] = {
        {"glyph", "size", "colour", "colour alpha", "left", "top", "right", "bottom", "ratio"},
        [=](int v, int dc) {
            const QColor colour = v == 3 ? red : v == 4 ? QColor(0, 0, 0, 128) : black;
            const QMargins margins(pick(v, 5, 2, 3), pick(v, 6, 2, 3), pick(v, 7, 2, 3),
                                   pick(v, 8, 2, 3));
            return awesomeIcon(pick(v, 1, 0xF188, 0xF00C), pick(v, 2, 16, 18), colour, margins, dc,
                               pick(v, 9, 1.0, 2.0));
        }};
    m_builders["rotatedBugIcon"] = {{"size", "colour", "angle", "ratio"}, [=](int v, int dc) {
                                        return rotatedBugIcon(
                                            'x', pick(v, 1, QSize(16, 16), QSize(20, 20)),
                                            pick(v, 2, QColor(0xc44512), QColor(0xa0a0a4)),
                                            pick(v, 3, 0, 90), dc, pick(v, 4, 1.0, 2.0));
                                    }};
    m_builders["trimHandleIcon"] = {{"size", "left handle", "colour"}, [=](int v, int dc) {
                                        return trimHandleIcon(
                                            pick(v, 1, QSize(15, 30), QSize(16, 32)),
                                            pick(v, 2, true, false), pick(v, 3, black, red), dc);
                                    }};
    m_builders["pagerButtons"] = {
        {"previous hot", "next hot", "disabled side", "ratio"}, [=](int v, int dc) {
            return pagerButtons(pick(v, 1, false, true), pick(v, 2, false, true), pick(v, 3, 0, 2),
                                dc, pick(v, 4, 1.0, 1.5));
        }};
    m_builders["svgIcon"] = {{"path", "size", "ratio"}, [=](int v, int dc) {
                                 return svgIcon(pick(v, 1, svgA, svgB),
                                                pick(v, 2, QSize(48, 24), QSize(-1, 30)), dc,
                                                pick(v, 3, 1.0, 2.0));
                             }};
    m_builders["svgPixmap"] = {{"path", "size", "margin", "ratio"}, [=](int v, int dc) {
                                   return svgPixmap(pick(v, 1, svgA, svgB),
                                                    pick(v, 2, QSize(48, 24), QSize(40, 24)),
                                                    pick(v, 3, 4, 10), dc, pick(v, 4, 1.0, 2.0));
                               }};
    m_builders["svgLogo"] = {{"path", "size", "ratio"}, [=](int v, int dc) {
                                 return svgLogo(pick(v, 1, svgA, svgB),
                                                pick(v, 2, QSize(40, 40), QSize(44, 44)), dc,
                                                pick(v, 3, 1.0, 2.0));
                             }};
    m_builders["roundedLogo"] = {{"source", "size", "ring"}, [=](int v, int dc) {
                                     return roundedLogo(pick(v, 1, a, b),
                                                        pick(v, 2, QSize(40, 40), QSize(44, 44)),
                                                        pick(v, 3, false, true), dc);
                                 }};
    m_builders["roundedLogoNoScale"] = {
        {"source", "size", "ring"}, [=](int v, int dc) {
            return roundedLogoNoScale(pick(v, 1, a, b), pick(v, 2, QSize(64, 64), QSize(70, 70)),
                                      pick(v, 3, false, true), dc);
        }};
    m_builders["textLogo"] = {
        {"text", "text colour", "background", "background alpha", "size", "ring", "font adjustment",
         "font family"},
        [=](int v, int dc) {
            const QColor background = v == 3   ? QColor(0xb22222)
                                      : v == 4 ? QColor(0xed, 0x87, 0x4f, 0x80)
                                               : QColor(0xed874f);
            return textLogo(pick(v, 1, QString("AB"), QString("CD")),
                            pick(v, 2, QColor(Qt::white), QColor(Qt::yellow)), background,
                            pick(v, 5, QSize(40, 40), QSize(44, 44)), pick(v, 6, false, true), dc,
                            pick(v, 7, 0, 10), pick(v, 8, QString("Sans Serif"), QString("Arial")));
        }};
    m_builders["initialsLogo"] = {
        {"name"}, [=](int v, int dc) {
            return initialsLogo(pick(v, 1, QString("ab cd"), QString("xy zw")), Qt::white,
                                QColor(0xb22222), QSize(40, 40), false, dc, 0, "Sans Serif");
        }};
    m_builders["glyphLogo"] = {
        {"glyph", "text colour", "ring", "background", "font adjustment"},
        [=](int v, int) {
            return glyphLogo(pick(v, 1, 0xE80Fu, 0xE807u), pick(v, 2, black, red),
                             pick(v, 3, false, true),
                             pick(v, 4, QColor(Qt::white), QColor(Qt::green)), pick(v, 5, 24, 10));
        },
        false};
    // One icon for every call but the icon variant, so only the input under test differs.
    const QPixmap icon = solid(10, 10, Qt::white);
    const QPixmap otherIcon = solid(12, 12, Qt::black);
    m_builders["iconOnCircle"] = {
        {"icon", "size", "colour", "colour alpha"}, [=](int v, int dc) {
            const QColor c = v == 3 ? QColor(Qt::blue) : v == 4 ? halfRed : red;
            return iconOnCircle(pick(v, 1, icon, otherIcon),
                                pick(v, 2, QSize(40, 40), QSize(44, 44)), c, dc);
        }};
    m_builders["iconOnPill"] = {
        {"icon", "size", "colour", "colour alpha", "radii"}, [=](int v, int dc) {
            const QColor c = v == 3 ? QColor(Qt::blue) : v == 4 ? halfRed : red;
            return iconOnPill(pick(v, 1, icon, otherIcon), pick(v, 2, QSize(60, 30), QSize(64, 30)),
                              c, pick(v, 5, QSize(15, 15), QSize(6, 6)), dc);
        }};
    m_builders["notificationLogo"] = {
        {"avatar", "size", "text", "badge size", "text colour", "badge colour", "ring colour"},
        [=](int v, int dc) {
            return notificationLogo(pick(v, 1, a, b), pick(v, 2, QSize(40, 40), QSize(44, 44)),
                                    pick(v, 3, QString("3"), QString("7")),
                                    pick(v, 4, QSize(16, 16), QSize(20, 20)),
                                    pick(v, 5, QColor(Qt::white), QColor(Qt::black)),
                                    pick(v, 6, QColor(0xc44512), QColor(Qt::darkGreen)),
                                    pick(v, 7, QColor(Qt::transparent), QColor(Qt::yellow)), dc);
        }};
    m_builders["onlineLogo"] = {
        {"avatar", "size", "colour", "colour alpha"}, [=](int v, int dc) {
            const QColor c = v == 3 ? QColor(Qt::blue) : v == 4 ? halfRed : red;
            return onlineLogo(pick(v, 1, a, b), pick(v, 2, QSize(40, 40), QSize(44, 44)), c, dc);
        }};
    m_builders["roundedRectPixmap"] = {
        {"source", "size", "radius", "background", "ratio"}, [=](int v, int dc) {
            return roundedRectPixmap(pick(v, 1, a, b), pick(v, 2, QSize(60, 40), QSize(48, 32)),
                                     pick(v, 3, 8, 4), pick(v, 4, QColor(Qt::white), red), dc,
                                     pick(v, 5, 1.0, 2.0));
        }};
    const QStringList thumbInputs{"source", "size", "radius", "selected", "background", "ratio"};
    m_builders["roundedThumbnail"] = {
        thumbInputs, [=](int v, int dc) {
            return roundedThumbnail(pick(v, 1, a, b), pick(v, 2, QSize(50, 50), QSize(60, 60)),
                                    pick(v, 3, 8, 4), pick(v, 4, false, true),
                                    pick(v, 5, QColor(Qt::white), QColor(Qt::green)),
                                    pick(v, 6, 1.0, 2.0), dc);
        }};
    m_builders["roundedCroppedThumbnail"] = {
        thumbInputs, [=](int v, int dc) {
            return roundedCroppedThumbnail(
                pick(v, 1, a, b), pick(v, 2, QSize(50, 50), QSize(60, 60)), pick(v, 3, 8, 4),
                pick(v, 4, false, true), pick(v, 5, QColor(Qt::white), QColor(Qt::green)),
                pick(v, 6, 1.0, 2.0), dc);
        }};
    m_builders["roundedVideoThumbnail"] = {
        thumbInputs + QStringList{"play icon"}, [=](int v, int dc) {
            return roundedVideoThumbnail(pick(v, 1, a, b), pick(v, 2, QSize(50, 50), QSize(60, 60)),
                                         pick(v, 3, 8, 4), pick(v, 4, false, true),
                                         pick(v, 7, true, false), pick(v, 6, 1.0, 2.0),
                                         pick(v, 5, QColor(Qt::white), QColor(Qt::green)), dc);
        }};
    m_builders["commentPicture"] = {
        {"source", "minimum", "maximum", "radius", "corners", "ratio", "background"},
        [=](int v, int dc) {
            return commentPicture(pick(v, 1, a, b), pick(v, 2, QSize(100, 80), QSize(120, 80)),
                                  pick(v, 3, QSize(300, 300), QSize(50, 50)), pick(v, 4, 8, 4),
                                  pick(v, 5, 15, 5), pick(v, 6, 1.0, 2.0),
                                  pick(v, 7, QColor(Qt::white), QColor(Qt::green)), dc);
        }};
}

void TestPixmapUtilsCache::everyInputChangesThePicture_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<int>("variant");
    for (const auto &entry : m_builders)
        for (int i = 0; i < entry.second.inputs.size(); ++i)
            QTest::newRow(qPrintable(entry.first + ": " + entry.second.inputs.at(i)))
                << entry.first << i + 1;
}

// Drawn with the base inputs first, so a key that missed the input would hand the base
// picture back for the changed call.
void TestPixmapUtilsCache::everyInputChangesThePicture()
{
    QFETCH(QString, builder);
    QFETCH(int, variant);
    const Builder &b = m_builders.at(builder);
    const QPixmap base = b.call(0, 0);
    QVERIFY(!base.isNull());
    const QPixmap changed = b.call(variant, 0);
    QVERIFY(!changed.isNull());
    QVERIFY2(!samePicture(base, changed), "the changed input drew the same picture");
    QVERIFY(base.cacheKey() != changed.cacheKey());
    QCOMPARE(takeWarnings(), QStringList());
}

void TestPixmapUtilsCache::equalInputsReturnTheStoredPicture_data()
{
    QTest::addColumn<QString>("builder");
    for (const auto &entry : m_builders)
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

void TestPixmapUtilsCache::equalInputsReturnTheStoredPicture()
{
    QFETCH(QString, builder);
    const Builder &b = m_builders.at(builder);
    const QPixmap first = b.call(0, 0);
    const QPixmap second = b.call(0, 0);
    QCOMPARE(second.cacheKey(), first.cacheKey());
    // Without the stored entry the picture is drawn again.
    ImageDownloader::pixmapCache().clear();
    const QPixmap redrawn = b.call(0, 0);
    QVERIFY(redrawn.cacheKey() != first.cacheKey());
    QVERIFY(samePicture(redrawn, first));
}

void TestPixmapUtilsCache::dontCacheSkipsOnlyTheStore_data()
{
    QTest::addColumn<QString>("builder");
    for (const auto &entry : m_builders)
        if (entry.second.hasDontCache)
            QTest::newRow(qPrintable(entry.first)) << entry.first;
}

void TestPixmapUtilsCache::dontCacheSkipsOnlyTheStore()
{
    QFETCH(QString, builder);
    const Builder &b = m_builders.at(builder);
    PixmapCache &cache = ImageDownloader::pixmapCache();

    // Builders drawn through other builders let those keep their own entries; the
    // builder's own entry is the one a caching call adds.
    b.call(0, 1);
    const int withoutStore = cache.count();
    const QPixmap stored = b.call(0, 0);
    QCOMPARE(cache.count(), withoutStore + 1);
    // The lookup is made whatever the flag says.
    QCOMPARE(b.call(0, 1).cacheKey(), stored.cacheKey());
    QCOMPARE(cache.count(), withoutStore + 1);
}

void TestPixmapUtilsCache::keyForms_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<QString>("key");
    QTest::newRow("ratio 1.25 in its shortest form") << "spinner"
                                                     << "spin|28x28|18|1.25";
    QTest::newRow("ratio 1 written 1, colour with alpha, every margin")
        << "awesome"
        << "awicon-61832|16x16|#ff386ab3|1|1|2|3|4";
    QTest::newRow("a %2 in a path stays") << "svgIcon" << m_svgPercent + "|-1x24|2";
    QTest::newRow("no stray placeholder") << "svgLogo"
                                          << "svglpix|" + m_svgPercent + "|40x40|1";
    QTest::newRow("translucent colour keeps its alpha")
        << "circle"
        << "hlogo|" + QString::number(m_sourceA.cacheKey()) + "|40x40|#80ff0000";
    QTest::newRow("pill has its own prefix and radii")
        << "pill"
        << "hpill|" + QString::number(m_sourceA.cacheKey()) + "|40x20|#ffff0000|6x8";
    QTest::newRow("text logo with font adjustment and family")
        << "text"
        << "ilogo|A%1|#ffffffff|#ffed874f|40x40|1|-2|Sans Serif";
}

void TestPixmapUtilsCache::keyForms()
{
    QFETCH(QString, builder);
    QFETCH(QString, key);
    using namespace PixmapUtils;
    if (builder == "spinner")
        spinnerArc(QSize(28, 28), 18, 0, 1.25);
    else if (builder == "awesome")
        awesomeIcon(0xF188, 16, QColor(0x386ab3), QMargins(1, 2, 3, 4), 0, 1);
    else if (builder == "svgIcon")
        svgIcon(m_svgPercent, QSize(-1, 24), 0, 2);
    else if (builder == "svgLogo")
        svgLogo(m_svgPercent, QSize(40, 40), 0, 1);
    else if (builder == "circle")
        iconOnCircle(m_sourceA, QSize(40, 40), QColor(255, 0, 0, 128));
    else if (builder == "pill")
        iconOnPill(m_sourceA, QSize(40, 20), Qt::red, QSize(6, 8));
    else if (builder == "text")
        textLogo("A%1", Qt::white, QColor(0xed874f), QSize(40, 40), true, 0, -2, "Sans Serif");
    const QStringList keys = ImageDownloader::pixmapCache().keys();
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.first().endsWith(key), true);
    QVERIFY(!keys.first().startsWith("/") && !keys.first().startsWith(":") &&
            !keys.first().startsWith("http"));
}

void TestPixmapUtilsCache::pillAndCircleNeverShare()
{
    using namespace PixmapUtils;
    const QPixmap icon = solid(8, 8, Qt::white);
    const QPixmap circle = iconOnCircle(icon, QSize(40, 40), Qt::red);
    const QPixmap pill = iconOnPill(icon, QSize(40, 40), Qt::red, QSize(20, 20));
    QVERIFY(circle.cacheKey() != pill.cacheKey());
    // The pill's left corners are square, the circle's are not.
    QCOMPARE(alphaAt(pill, 0, 0), 255);
    QCOMPARE(alphaAt(circle, 0, 0), 0);
    QCOMPARE(iconOnCircle(icon, QSize(40, 40), Qt::red).cacheKey(), circle.cacheKey());
    QCOMPARE(iconOnPill(icon, QSize(40, 40), Qt::red, QSize(20, 20)).cacheKey(), pill.cacheKey());
}

void TestPixmapUtilsCache::manyLogosStayWithinBudget()
{
    using namespace PixmapUtils;
    PixmapCache &cache = ImageDownloader::pixmapCache();
    QCOMPARE(cache.budgetBytes(), 51200LL * 1024);
    const int logos = 20000;
    const qint64 logoBytes = 64 * 64 * 4;
    auto logo = [](int i) {
        return textLogo(QString::number(i), Qt::white, QColor(0xed874f), QSize(64, 64), false, 0, 0,
                        "Sans Serif");
    };
    QPixmap first, newest;
    qint64 peak = 0;
    for (int i = 0; i < logos; ++i) {
        const QPixmap pm = logo(i);
        if (i == 0)
            first = pm;
        newest = pm;
        peak = qMax(peak, cache.totalBytes());
    }
    QVERIFY(peak <= cache.budgetBytes());
    QCOMPARE(qint64(cache.count()), cache.budgetBytes() / logoBytes);
    // The newest are kept, the oldest went first.
    const QString keyTemplate = QStringLiteral("ilogo|%1|#ffffffff|#ffed874f|64x64|0|0|Sans Serif");
    const int kept = cache.count();
    QVERIFY(cache.contains(keyTemplate.arg(logos - kept)));
    QVERIFY(!cache.contains(keyTemplate.arg(logos - kept - 1)));
    QVERIFY(!cache.contains(keyTemplate.arg(0)));
    QCOMPARE(logo(logos - 1).cacheKey(), newest.cacheKey());
    QVERIFY(logo(0).cacheKey() != first.cacheKey());
}

namespace {
// Resident memory the kept entries may hold, in multiples of the budget: the pixels
// plus the pixmap, key and bookkeeping of each entry.
const qint64 residentPerBudget = 2;

qint64 residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

// Small painted pictures fill the budget with many entries: what they hold in
// memory stays near the pixel bytes counted, not several times more.
void TestPixmapUtilsCache::residentMemoryFollowsTheBudget()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer keeps freed memory and pads every allocation");
#endif
    using namespace PixmapUtils;
    PixmapCache &cache = ImageDownloader::pixmapCache();
    auto logo = [](int i) {
        return textLogo(QString::number(i), Qt::white, QColor(0xed874f), QSize(16, 16), false, 0, 0,
                        "Sans Serif");
    };
    logo(-1);
    cache.clear();
    const qint64 before = residentKiB();
    const int logos = int(cache.budgetBytes() / (16 * 16 * 4)) + 1000;
    for (int i = 0; i < logos; ++i)
        logo(i);
    QVERIFY(cache.totalBytes() <= cache.budgetBytes());
    const qint64 held = residentKiB() - before;
    const qint64 budgetKiB = cache.budgetBytes() / 1024;
    qInfo("%d entries, %lld KiB resident for a budget of %lld KiB", cache.count(), held, budgetKiB);
    QVERIFY2(held < budgetKiB * residentPerBudget, qPrintable(QString::number(held)));
    cache.clear();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPixmapUtilsCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pixmaputils_cache.moc"
