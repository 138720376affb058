#include "kits/qtawesome.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include "testmain.h"

// The glyphs of the program's icon font, by code point.
static const uint iconCodePoints[] = {
    0x25BE, 0xE73C, 0xE800, 0xE801, 0xE802, 0xE803, 0xE804, 0xE805, 0xE806, 0xE807, 0xE808, 0xE809,
    0xE80A, 0xE80B, 0xE80C, 0xE80D, 0xE80E, 0xE80F, 0xE810, 0xE811, 0xE812, 0xE813, 0xE814, 0xE815,
    0xE816, 0xE817, 0xE818, 0xE819, 0xE81A, 0xE81B, 0xE81C, 0xE81D, 0xE81E, 0xE81F, 0xE820, 0xE821,
    0xE822, 0xE823, 0xE824, 0xE825, 0xE826, 0xE827, 0xE828, 0xE829, 0xE82A, 0xE82B, 0xE82C, 0xE82D,
    0xE82E, 0xE82F, 0xE830, 0xE831, 0xE832, 0xE833, 0xE834, 0xE835, 0xE836, 0xE837, 0xE838, 0xE839,
    0xE83A, 0xE83B, 0xE83C, 0xE83D, 0xE83E, 0xE83F, 0xE840, 0xE841, 0xE842, 0xE843, 0xE844, 0xE845,
    0xE846, 0xE847, 0xE848, 0xE849, 0xE84A, 0xE84B, 0xE84C, 0xE84D, 0xE84E, 0xE84F, 0xE850, 0xE851,
    0xE852, 0xE853, 0xE854, 0xE855, 0xE856, 0xE857, 0xE858, 0xE859, 0xE85A, 0xE85B, 0xE85C, 0xE85D,
    0xE85E, 0xE85F, 0xE860, 0xE861, 0xE862, 0xE863, 0xE864, 0xE865, 0xE866, 0xE867, 0xE868, 0xE869,
    0xE86A, 0xE86B, 0xE86C, 0xE86D, 0xE86E, 0xE86F, 0xE870, 0xE871, 0xE872, 0xE873, 0xE874, 0xE875,
    0xE876, 0xE877, 0xE879, 0xE880, 0xE881, 0xE884, 0xE889, 0xE88A, 0xE8C1, 0xE8C2, 0xE8C4, 0xE8C5,
    0xE8C6, 0xE8C7, 0xE8C8, 0xE903, 0xE904, 0xE905, 0xE906, 0xE907, 0xE908, 0xE909, 0xE90A, 0xE950,
    0xE951, 0xEBEA, 0xEBED, 0xEBEE, 0xF008, 0xF086, 0xF096, 0xF097, 0xF0CA, 0xF0E0, 0xF100, 0xF101,
    0xF103, 0xF106, 0xF107, 0xF10C, 0xF110, 0xF118, 0xF141, 0xF142, 0xF147, 0xF17A, 0xF17B, 0xF188,
    0xF192, 0xF1CE, 0xF342,
};

class TestAssets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(tavo_assets); }
    void iconFontHoldsEveryGlyph();
    void fontsLoad_data();
    void fontsLoad();
    void picturesLoad_data();
    void picturesLoad();
    void awesomeDrawsInRequestedColour_data();
    void awesomeDrawsInRequestedColour();
    void awesomeFontAtPixelSize();
};

static int inkPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

void TestAssets::iconFontHoldsEveryGlyph()
{
    const int id = QFontDatabase::addApplicationFont(":/assets/fonts/tavo-font.ttf");
    QVERIFY(id != -1);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"fontello"});

    QFile file(":/assets/fonts/tavo-font.ttf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QRawFont raw(file.readAll(), 64);
    QVERIFY(raw.isValid());
    QCOMPARE(int(sizeof(iconCodePoints) / sizeof(iconCodePoints[0])), 171);

    // Every glyph is there and has ink (TAVO_ICON_PREVIEW=<file.png> saves a sheet of them).
    QFont font("fontello");
    font.setPixelSize(48);
    QImage sheet(48 * 19, 48 * 9, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    int index = 0;
    for (uint code : iconCodePoints) {
        QVERIFY2(raw.supportsCharacter(code), qPrintable(QString::number(code, 16)));
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, QString(QChar(code)));
        p.end();
        QVERIFY2(inkPixels(image) > 40, qPrintable(QString::number(code, 16)));
        QPainter s(&sheet);
        s.drawImage((index % 19) * 48, (index / 19) * 48, image);
        ++index;
    }
    const QByteArray preview = qgetenv("TAVO_ICON_PREVIEW");
    if (!preview.isEmpty())
        sheet.save(QString::fromLocal8Bit(preview));
}

void TestAssets::fontsLoad_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("family");
    QTest::newRow("bold") << "OpenSans-Bold.ttf"
                          << "Open Sans";
    QTest::newRow("medium") << "OpenSans-Medium.ttf"
                            << "Open Sans";
    QTest::newRow("regular") << "OpenSans-Regular.ttf"
                             << "Open Sans";
    QTest::newRow("italic") << "OpenSans-Italic.ttf"
                            << "Open Sans";
    QTest::newRow("days one") << "DaysOne-Regular.ttf"
                              << "Days One";
    QTest::newRow("awesome") << "fontawesome-webfont.ttf"
                             << "FontAwesome";
}

void TestAssets::fontsLoad()
{
    QFETCH(QString, resource);
    QFETCH(QString, family);
    const int id = QFontDatabase::addApplicationFont(":/assets/fonts/" + resource);
    QVERIFY(id != -1);
    QVERIFY2(QFontDatabase::applicationFontFamilies(id).contains(family),
             qPrintable(QFontDatabase::applicationFontFamilies(id).join(',')));
}

void TestAssets::picturesLoad_data()
{
    QTest::addColumn<QString>("name");
    for (const char *n :
         {"logo_new.ico", "FontelloDirDown.png", "FontelloDirDownDisabled.png", "checkBoxOff.svg",
          "checkBoxOffDisabled.svg", "checkBoxOn.svg", "checkBoxOnDisabled.svg",
          "radioButtonOff.svg", "radioButtonOffDisable.svg", "radioButtonOn.svg",
          "radioButtonOnDisable.svg"})
        QTest::newRow(n) << QString(n);
}

void TestAssets::picturesLoad()
{
    QFETCH(QString, name);
    QImage image(":/assets/images/" + name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QVERIFY(inkPixels(image.convertToFormat(QImage::Format_ARGB32)) > 0);
}

void TestAssets::awesomeDrawsInRequestedColour_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("default") << QVariantMap() << QtAwesome::defaultColor();
    QTest::newRow("red") << QVariantMap{{"color", QColor(Qt::red)}} << QColor(Qt::red);
    QTest::newRow("blue") << QVariantMap{{"color", QColor("#386ab3")}} << QColor("#386ab3");
}

void TestAssets::awesomeDrawsInRequestedColour()
{
    QFETCH(QVariantMap, options);
    QFETCH(QColor, expected);
    QtAwesome awesome;
    QVERIFY(awesome.initFontAwesome());
    QCOMPARE(awesome.fontName(), QString("FontAwesome"));
    // The bug glyph, as the pixmap builders take it.
    const QImage image = awesome.icon(0xF188, options)
                             .pixmap(QSize(40, 40), QIcon::Normal, QIcon::Off)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(40, 40));
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) == 255) {
                ++solid;
                QCOMPARE(QColor(px).name(), expected.name());
            }
        }
    }
    QVERIFY(solid > 100);
}

void TestAssets::awesomeFontAtPixelSize()
{
    QtAwesome awesome;
    QVERIFY(awesome.initFontAwesome());
    const QFont font = awesome.font(22);
    QCOMPARE(font.pixelSize(), 22);
    QCOMPARE(QFontInfo(font).family(), QString("FontAwesome"));
    QVERIFY(QFontMetrics(font).inFont(QChar(0xF021)));
}

TAVO_TEST_MAIN(TestAssets)
#include "tst_assets.moc"
