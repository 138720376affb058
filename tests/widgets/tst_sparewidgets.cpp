// The colour swatch, the count badge and the image preview popup.
#include "picturetestkit.h"

#include "widgets/colorpreviewwidget.h"
#include "widgets/notificationlabel.h"
#include "widgets/sendimagepopup.h"

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

class TestSpareWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void swatchChoice_data();
    void swatchChoice();
    void swatchPress();
    void badgeSizes_data();
    void badgeSizes();
    void badgeLook();
    void popupButtons();
};

void TestSpareWidgets::swatchChoice_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<int>("emitted");
    QTest::newRow("another colour") << QColor(0x12, 0x80, 0x40) << 1;
    QTest::newRow("the current colour") << QColor(0xff, 0x00, 0x00) << 0;
}

void TestSpareWidgets::swatchChoice()
{
    QFETCH(QColor, chosen);
    QFETCH(int, emitted);
    ColorPreviewWidget swatch;
    swatch.resize(60, 30);
    swatch.changeColor(Qt::red);
    QCOMPARE(swatch.color(), QColor(Qt::red));
    QSignalSpy changed(&swatch, &ColorPreviewWidget::colorChanged);
    // Chosen in the dialog itself.
    swatch.dialog()->setCurrentColor(chosen);
    swatch.dialog()->accept();
    QCOMPARE(changed.count(), emitted);
    if (emitted)
        QCOMPARE(changed.first().first().value<QColor>(), chosen);
    QCOMPARE(swatch.color(), chosen);
    QCOMPARE(PictureTestKit::colourAt(swatch.grab(), 30, 15), chosen);
    // Choosing it once more changes nothing.
    swatch.changeColor(chosen);
    QCOMPARE(changed.count(), emitted);
}

void TestSpareWidgets::swatchPress()
{
    QWidget window;
    window.resize(200, 100);
    auto *swatch = new ColorPreviewWidget(&window);
    swatch->setGeometry(10, 10, 60, 30);
    swatch->changeColor(QColor(0x33, 0x66, 0x99));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(swatch, &ColorPreviewWidget::clicked);
    QVERIFY(!swatch->dialog()->isVisible());
    QTest::mousePress(swatch, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(swatch->dialog()->isVisible());
    QCOMPARE(swatch->dialog()->currentColor(), QColor(0x33, 0x66, 0x99));
    QVERIFY(swatch->dialog()->testOption(QColorDialog::DontUseNativeDialog));
    QVERIFY(swatch->dialog()->windowFlags() & Qt::Popup);
    swatch->dialog()->hide();
    swatch->changeColor(Qt::yellow);
    QTest::mousePress(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(swatch->dialog()->currentColor(), QColor(Qt::yellow));
    swatch->dialog()->hide();
}

void TestSpareWidgets::badgeSizes_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QSize>("size");
    QTest::newRow("none") << QList<int>{} << QSize(20, 20);
    QTest::newRow("0 to 10") << QList<int>{0, 1, 9, 10} << QSize(20, 20);
    QTest::newRow("11") << QList<int>{11} << QSize(26, 20);
    QTest::newRow("99") << QList<int>{3, 99} << QSize(26, 20);
    QTest::newRow("100") << QList<int>{100} << QSize(40, 20);
    QTest::newRow("100 then 5") << QList<int>{100, 5} << QSize(40, 20);
    QTest::newRow("150 then 50") << QList<int>{150, 50} << QSize(40, 20);
    QTest::newRow("50 then 2") << QList<int>{50, 2} << QSize(26, 20);
    QTest::newRow("negative") << QList<int>{-500} << QSize(20, 20);
}

void TestSpareWidgets::badgeSizes()
{
    QFETCH(QList<int>, counts);
    QFETCH(QSize, size);
    NotificationLabel badge(20, Qt::red, Qt::white);
    for (int n : counts)
        badge.setCount(n);
    QCOMPARE(badge.size(), size);
    QCOMPARE(badge.minimumSize(), size);
    QCOMPARE(badge.maximumSize(), size);
    if (!counts.isEmpty())
        QCOMPARE(badge.text(), QString::number(counts.last()));
}

void TestSpareWidgets::badgeLook()
{
    QWidget holder;
    holder.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
    auto &badge = *new NotificationLabel(20, QColor(0xe0, 0x30, 0x30), Qt::white, &holder);
    holder.resize(40, 40);
    badge.setCount(7);
    QCOMPARE(badge.font().pixelSize(), 11);
    QCOMPARE(badge.font().weight(), 87);
    QCOMPARE(badge.font().family(), QStringLiteral("Open Sans"));
    QCOMPARE(badge.alignment(), Qt::AlignCenter);
    QVERIFY(badge.styleSheet().contains(QLatin1String("border-radius: 10px;")));
    QVERIFY(badge.styleSheet().contains(QLatin1String("background-color: #e03030;")));
    const QPixmap shot = holder.grab(badge.geometry());
    // A circle: coloured at the edge middles, not in the corners.
    QCOMPARE(PictureTestKit::colourAt(shot, 1, 10), QColor(0xe0, 0x30, 0x30));
    QCOMPARE(PictureTestKit::colourAt(shot, 0, 0), QColor(Qt::white));
}

void TestSpareWidgets::popupButtons()
{
    SendImagePopup popup;
    QVERIFY(popup.windowFlags() & Qt::SplashScreen);
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    popup.setImage(image);
    QCOMPARE(popup.image(), image);
    QCOMPARE(popup.imageLabel()->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));
    popup.textField()->setText(QStringLiteral("caption"));
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QSignalSpy ok(&popup, &SendImagePopup::ok);
    QSignalSpy cancel(&popup, &SendImagePopup::cancel);
    QCOMPARE(popup.okButton()->text(), QStringLiteral("Ok"));
    QCOMPARE(popup.cancelButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(popup.okButton(), Qt::LeftButton);
    QCOMPARE(ok.count(), 1);
    QCOMPARE(cancel.count(), 0);
    QVERIFY(popup.isVisible());
    QTest::mouseClick(popup.cancelButton(), Qt::LeftButton);
    QCOMPARE(ok.count(), 1);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.textField()->text(), QStringLiteral("caption"));
}

TAVO_TEST_MAIN(TestSpareWidgets)
#include "tst_sparewidgets.moc"
