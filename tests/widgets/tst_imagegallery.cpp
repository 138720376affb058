// The background gallery: list, model, painting and mouse handling.
#include "picturetestkit.h"
#include "settingshome.h"

#include "app/globals.h"
#include "settings/settings.h"
#include "widgets/imagegalleryitemdelegate.h"
#include "widgets/imagegallerymodel.h"
#include "widgets/imagegalleryview.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

static const int cell = 20;

static void moveTo(QWidget *viewport, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

struct Gallery
{
    ImageGalleryView view;
    ImageGalleryModel model;
    ImageGalleryItemDelegate delegate;
    explicit Gallery(const QStringList &images)
    {
        model.setImages(images);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setMouseTracking(true);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.setShowGrid(false);
        view.setFrameShape(QFrame::NoFrame);
        view.horizontalHeader()->setMinimumSectionSize(1);
        view.verticalHeader()->setMinimumSectionSize(1);
        view.horizontalHeader()->setDefaultSectionSize(cell);
        view.verticalHeader()->setDefaultSectionSize(cell);
        view.resize(3 * cell + 80, 6 * cell);
        view.show();
    }
    QPoint at(int row, int column, QPoint offset = QPoint(cell / 2, cell / 2)) const
    {
        return view.visualRect(model.index(row, column)).topLeft() + offset;
    }
};

class TestImageGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void builtListHoldsTheColours();
    void incompleteRowNotShown_data();
    void incompleteRowNotShown();
    void resetSignalledForEqualList();
    void dataRoles();
    void colourParsing_data();
    void colourParsing();
    void outlineOnlyOnCurrent();
    void unreadablePictureLoggedAndUnpainted();
    void hoverReportedOncePerCell();
    void clicks();
    void cursorOverCells();
    void picturesSortBrightestFirst();
    void manyRandomPicturesSort();

private:
    SettingsHome m_home;
};

void TestImageGallery::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    PictureTestKit::setUp();
}

void TestImageGallery::init()
{
    Globals::instance()->settings()->setBackgroundImage(QString());
    PictureTestKit::takeWarnings();
}

void TestImageGallery::builtListHoldsTheColours()
{
    const QStringList list = ImageGalleryModel::backgroundList();
    QCOMPARE(list, ImageGalleryModel::backgroundColors());
    QCOMPARE(list.size(), 57);
    ImageGalleryModel model;
    model.setImages(list);
    QCOMPARE(model.rowCount(), 19);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.index(0, 0).data(Qt::DecorationRole).toString(), QString("rgb(255,255,255)"));
    QCOMPARE(model.index(18, 2).data(Qt::DecorationRole).toString(), QString("rgb(238,221,224)"));
    QCOMPARE(list.at(27), QString("rgb(180,229,200)"));
    QStringList unique = list;
    QCOMPARE(unique.removeDuplicates(), 0);
}

void TestImageGallery::incompleteRowNotShown_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rows");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("58") << 58 << 19;
    QTest::newRow("59") << 59 << 19;
    QTest::newRow("60") << 60 << 20;
}

void TestImageGallery::incompleteRowNotShown()
{
    QFETCH(int, entries);
    QFETCH(int, rows);
    QStringList list;
    for (int i = 0; i < entries; ++i)
        list << QString("rgb(%1,000,000)").arg(i % 256, 3, 10, QChar('0'));
    ImageGalleryModel model;
    model.setImages(list);
    QCOMPARE(model.rowCount(), rows);
}

void TestImageGallery::resetSignalledForEqualList()
{
    ImageGalleryModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setImages(ImageGalleryModel::backgroundColors());
    model.setImages(ImageGalleryModel::backgroundColors());
    QCOMPARE(reset.count(), 2);
}

void TestImageGallery::dataRoles()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    QVERIFY(PictureTestKit::solid(7, 5, Qt::red).save(png));
    ImageGalleryModel model;
    model.setImages({"rgb(001,002,003)", png, dir.filePath("missing.png")});
    QCOMPARE(model.index(0, 1).data(Qt::DecorationRole).toString(), png);
    QCOMPARE(model.index(0, 1).data(Qt::DisplayRole).value<QPixmap>().size(), QSize(7, 5));
    QVERIFY(model.index(0, 0).data(Qt::DisplayRole).value<QPixmap>().isNull());
    QVERIFY(model.index(0, 2).data(Qt::DisplayRole).value<QPixmap>().isNull());
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());

    ImageGalleryItemDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 33, 44);
    QCOMPARE(delegate.sizeHint(option, model.index(0, 1)), QSize(7, 5));
    QCOMPARE(delegate.sizeHint(option, model.index(0, 2)), QSize(33, 44));
}

void TestImageGallery::colourParsing_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("listed") << "rgb(180,229,200)" << QColor(180, 229, 200);
    QTest::newRow("no number") << "rgb(1x0,229,200)" << QColor(0, 229, 200);
    QTest::newRow("too few parts") << "rgb(180)" << QColor(0, 0, 0);
    QTest::newRow("two parts") << "rgb(180,20)" << QColor(180, 0, 0);
    QTest::newRow("above 255") << "rgb(256,229,200)" << QColor();
    QTest::newRow("negative") << "rgb(-01,229,200)" << QColor();
}

void TestImageGallery::colourParsing()
{
    QFETCH(QString, identifier);
    QFETCH(QColor, colour);
    QCOMPARE(ImageGalleryItemDelegate::colorFromIdentifier(identifier), colour);
}

void TestImageGallery::outlineOnlyOnCurrent()
{
    Gallery g(ImageGalleryModel::backgroundColors());
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    const auto redOutlinePixels = [&g] {
        const QImage img = g.view.viewport()->grab().toImage();
        QVector<QPoint> found;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == QColor(Qt::red))
                    found << QPoint(x, y);
        return found;
    };
    QVERIFY(redOutlinePixels().isEmpty());
    // Cell (0, 0) is white: its fill is exactly the listed colour.
    QCOMPARE(g.view.viewport()->grab().toImage().pixelColor(g.at(0, 0)), QColor(Qt::white));
    QCOMPARE(g.view.viewport()->grab().toImage().pixelColor(g.at(0, 1)), QColor(253, 239, 239));

    Globals::instance()->settings()->setBackgroundImage("rgb(244,231,227)"); // row 1, column 2
    g.view.viewport()->update();
    const QRect r = g.view.visualRect(g.model.index(1, 2));
    const QVector<QPoint> red = redOutlinePixels();
    QVERIFY(!red.isEmpty());
    for (const QPoint &p : red)
        QVERIFY2(r.contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    const QImage img = g.view.viewport()->grab().toImage();
    QCOMPARE(img.pixelColor(r.topLeft()), QColor(Qt::red));
    QCOMPARE(img.pixelColor(r.bottomRight()), QColor(Qt::red));
    QCOMPARE(img.pixelColor(r.center()), QColor(244, 231, 227));
}

void TestImageGallery::unreadablePictureLoggedAndUnpainted()
{
    QTemporaryDir dir;
    const QString empty = PictureTestKit::writeFile(dir, "empty.png", QByteArray());
    const QString junk = PictureTestKit::writeFile(dir, "junk.png", "not a picture");
    Globals::instance()->settings()->setBackgroundImage(junk);
    ImageGalleryModel model;
    model.setImages({empty, junk, "rgb(000,000,255)"});
    ImageGalleryItemDelegate delegate;
    QImage canvas(60, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::green);
    {
        QPainter p(&canvas);
        for (int c = 0; c < 3; ++c) {
            QStyleOptionViewItem option;
            option.rect = QRect(c * 20, 0, 20, 20);
            delegate.paint(&p, option, model.index(0, c));
        }
    }
    const QStringList warnings = PictureTestKit::takeWarnings();
    QCOMPARE(warnings.filter("ImageGalleryItemDelegate::paint null pixmap").size(), 2);
    // Unpainted and unmarked, though the second is the current background.
    QCOMPARE(canvas.pixelColor(20, 0), QColor(Qt::green));
    QCOMPARE(canvas.pixelColor(30, 10), QColor(Qt::green));
    QCOMPARE(canvas.pixelColor(50, 10), QColor(Qt::blue));
}

void TestImageGallery::hoverReportedOncePerCell()
{
    Gallery g(ImageGalleryModel::backgroundColors());
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    QSignalSpy hovered(&g.delegate, &ImageGalleryItemDelegate::itemHovered);
    QWidget *vp = g.view.viewport();
    moveTo(vp, g.at(0, 0, QPoint(3, 3)));
    moveTo(vp, g.at(0, 0, QPoint(10, 10)));
    moveTo(vp, g.at(0, 0, QPoint(15, 4)));
    QTRY_COMPARE(hovered.count(), 1);
    QCOMPARE(hovered.at(0).at(0).toString(), QString("rgb(255,255,255)"));
    moveTo(vp, g.at(0, 1));
    moveTo(vp, g.at(0, 0));
    QTRY_COMPARE(hovered.count(), 3);
    QCOMPARE(hovered.at(1).at(0).toString(), QString("rgb(253,239,239)"));
    QCOMPARE(hovered.at(2).at(0).toString(), QString("rgb(255,255,255)"));
}

void TestImageGallery::clicks()
{
    Gallery g(ImageGalleryModel::backgroundColors());
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    QStringList order;
    connect(&g.delegate, &ImageGalleryItemDelegate::itemSelected, this,
            [&order](const QString &url) { order << "selected " + url; });
    connect(&g.delegate, &ImageGalleryItemDelegate::cancelRequest, this,
            [&order] { order << "cancel"; });

    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, g.at(2, 1));
    QCOMPARE(order, QStringList{"selected rgb(214,205,200)"});
    order.clear();

    // A right click gives back the choice from before, possibly empty.
    QTest::mouseClick(g.view.viewport(), Qt::RightButton, {}, g.at(2, 1));
    QCOMPARE(order, (QStringList{"selected ", "cancel"}));
    order.clear();
    Globals::instance()->settings()->setBackgroundImage("rgb(253,239,239)");
    QTest::mouseClick(g.view.viewport(), Qt::RightButton, {}, g.at(4, 0));
    QCOMPARE(order, (QStringList{"selected rgb(253,239,239)", "cancel"}));
}

void TestImageGallery::cursorOverCells()
{
    Gallery g(ImageGalleryModel::backgroundColors());
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    moveTo(g.view.viewport(), g.at(1, 1));
    QTRY_COMPARE(g.view.cursor().shape(), Qt::PointingHandCursor);
    // Right of the third column lies no cell.
    moveTo(g.view.viewport(), QPoint(3 * cell + 10, 5));
    QTRY_COMPARE(g.view.cursor().shape(), Qt::ArrowCursor);
}

void TestImageGallery::picturesSortBrightestFirst()
{
    QTemporaryDir dir;
    const auto save = [&dir](const QString &name, const QColor &c) {
        QVERIFY(PictureTestKit::solid(4, 4, c).save(dir.filePath(name)));
    };
    save("black.png", Qt::black);
    save("white.png", Qt::white);
    save("grey.png", QColor(128, 128, 128));
    save("b-blue.png", Qt::blue);
    save("a-blue.png", Qt::blue);
    PictureTestKit::writeFile(dir, "broken.png", "no picture");
    PictureTestKit::writeFile(dir, "skipped.jpg", "not matched");
    QVERIFY(QDir(dir.path()).mkdir("sub.png"));

    const QStringList list = ImageGalleryModel::backgroundList(dir.path());
    QCOMPARE(list.mid(0, 57), ImageGalleryModel::backgroundColors());
    QStringList names;
    for (const QString &p : list.mid(57))
        names << QFileInfo(p).fileName();
    QCOMPARE(names, (QStringList{"white.png", "grey.png", "a-blue.png", "b-blue.png", "black.png",
                                 "broken.png"}));
}

void TestImageGallery::manyRandomPicturesSort()
{
    QTemporaryDir dir;
    auto *rng = QRandomGenerator::global();
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        QImage img(1 + rng->bounded(6), 1 + rng->bounded(6), QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, rng->generate());
        // A few share their colours, so equal scores meet.
        if (i % 10 == 0) {
            img = QImage(3, 3, QImage::Format_ARGB32);
            img.fill(Qt::gray);
        }
        const QString path = dir.filePath(QString("p%1.png").arg(i, 3, 10, QChar('0')));
        QVERIFY(img.save(path));
        paths << path;
    }
    const QStringList sorted = ImageGalleryModel::sortedByBrightness(paths);
    QCOMPARE(sorted.size(), 200);
    QCOMPARE(QSet<QString>(sorted.begin(), sorted.end()),
             QSet<QString>(paths.begin(), paths.end()));
    // Equal pictures keep their path order.
    QStringList greys;
    for (const QString &p : sorted)
        if (paths.indexOf(p) % 10 == 0)
            greys << p;
    QStringList byPath = greys;
    byPath.sort();
    QCOMPARE(greys, byPath);
    QCOMPARE(ImageGalleryModel::sortedByBrightness(sorted), sorted);
}

TAVO_TEST_MAIN(TestImageGallery)
#include "tst_imagegallery.moc"
