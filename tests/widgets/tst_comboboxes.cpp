// The combo boxes and the icon model, offscreen.
#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/combobox.h"
#include "widgets/comboboxicon.h"
#include "widgets/comboboxiconmodel.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {

// Eight pictures, each w x 20 in its own colour, so the chosen one shows by its width.
QStringList writePictures(const QTemporaryDir &dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        PictureTestKit::solid(10 + i * 10, 20, QColor::fromHsv(i * 40, 255, 255).toRgb())
            .save(path);
        paths << path;
    }
    return paths;
}

void clickListRow(QListView *list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestComboBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setItemsShowsFirst();
    void clearFromIndexTwo();
    void sideMargins_data();
    void sideMargins();
    void clickNeedsPressAndReleaseInside_data();
    void clickNeedsPressAndReleaseInside();
    void popupChoiceIsActivated();
    void hoverColours();
    void iconScaledToText();
    void iconBoxChoosesFifth();
    void iconBoxSecondSetItems();
    void iconModelData();
    void iconModelTester();

private:
    TestHome m_home;
};

void TestComboBoxes::initTestCase()
{
    PictureTestKit::setUp();
}

void TestComboBoxes::setItemsShowsFirst()
{
    ComboBox box;
    QSignalSpy changed(&box, &ComboBox::currentIndexChanged);
    QSignalSpy activated(&box, &ComboBox::activated);
    box.setItems({"All", "Open", "Closed"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(box.textLabel()->text(), QString("All"));
    QCOMPARE(box.currentText(), QString("All"));
    const int closed = box.textLabel()->fontMetrics().horizontalAdvance("Closed");
    QCOMPARE(box.textLabel()->minimumWidth(), closed + 4);
    // Choosing the current item again says nothing.
    box.setCurrentIndex(0);
    QCOMPARE(changed.count(), 1);
    // Service strings show as they are.
    box.setItems({"<b>x</b>"});
    QCOMPARE(box.textLabel()->textFormat(), Qt::PlainText);
}

void TestComboBoxes::clearFromIndexTwo()
{
    ComboBox box;
    box.setItems({"All", "Open", "Closed"});
    box.setCurrentIndex(2);
    QCOMPARE(box.textLabel()->text(), QString("Closed"));
    QSignalSpy changed(&box, &ComboBox::currentIndexChanged);
    box.clear();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    QCOMPARE(changed.at(1).at(0).toInt(), -1);
    QCOMPARE(box.textLabel()->text(), QString());
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.drop()->listView()->model()->rowCount(), 0);
    // Out of range from code: no text, no crash.
    box.setCurrentIndex(7);
    QCOMPARE(box.currentText(), QString());
}

void TestComboBoxes::sideMargins_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("side");
    QTest::newRow("30") << 30 << 15;
    QTest::newRow("31") << 31 << 15;
    QTest::newRow("40") << 40 << 20;
}

void TestComboBoxes::sideMargins()
{
    QFETCH(int, height);
    QFETCH(int, side);
    ComboBox box;
    ComboBoxIcon iconBox;
    for (QFrame *frame : {static_cast<QFrame *>(&box), static_cast<QFrame *>(&iconBox)}) {
        frame->setFixedSize(120, height);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->contentsMargins(), QMargins(side, 3, side, 3));
    }
    QVERIFY(box.styleSheet().contains("ComboBox { border-radius: 3px; background-color: "
                                      "#ffffffff; }"));
    QVERIFY(iconBox.styleSheet().contains("ComboBoxIcon { border-radius: 0px solid transparent; "
                                          "background-color: #ffffffff; }"));
}

void TestComboBoxes::clickNeedsPressAndReleaseInside_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("inside") << true << QPoint(10, 10) << 1;
    QTest::newRow("last pixel") << true << QPoint(99, 29) << 1;
    QTest::newRow("released outside") << true << QPoint(100, 10) << 0;
    QTest::newRow("release without press") << false << QPoint(10, 10) << 0;
}

void TestComboBoxes::clickNeedsPressAndReleaseInside()
{
    QFETCH(bool, press);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    ComboBox box;
    box.setItems({"a", "b"});
    box.setFixedSize(100, 30);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy clicked(&box, &ComboBox::clicked);
    if (press)
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, release);
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(box.drop()->isVisible(), clicks == 1);
    box.drop()->hide();
    // Pressed is cleared on every release.
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), clicks);
}

void TestComboBoxes::popupChoiceIsActivated()
{
    QWidget window;
    window.resize(300, 200);
    auto *box = new ComboBox(&window);
    box->setGeometry(20, 30, 120, 30);
    box->setItems({"All", "Open", "Closed"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(box, &ComboBox::currentIndexChanged);
    QSignalSpy activated(box, &ComboBox::activated);

    box->showDropBox();
    DropDown *drop = box->drop();
    QVERIFY(QTest::qWaitForWindowExposed(drop));
    // Right under the box and as wide.
    QCOMPARE(drop->geometry().topLeft(), box->mapToGlobal(QPoint(0, 30)));
    QCOMPARE(drop->width(), 120);
    QCOMPARE(drop->listView()->visualRect(drop->listView()->model()->index(0, 0)).height(), 30);
    clickListRow(drop->listView(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 1);
    QCOMPARE(box->textLabel()->text(), QString("Open"));

    box->setCurrentIndex(2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(activated.count(), 1);

    // The current item chosen again in the popup: nothing.
    box->showDropBox();
    clickListRow(drop->listView(), 2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(activated.count(), 1);
}

void TestComboBoxes::hoverColours()
{
    ComboBox box;
    box.setHoverColor(QColor("#123456"));
    box.setBackgroundColor(QColor("#abcdef"));
    // The current colour stays until the pointer next leaves.
    QVERIFY(box.styleSheet().contains("#ffffffff"));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&box, &enter);
    QVERIFY(box.styleSheet().contains("#ff123456"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&box, &leave);
    QVERIFY(box.styleSheet().contains("#ffabcdef"));
}

void TestComboBoxes::iconScaledToText()
{
    ComboBox box;
    QFont font = box.textLabel()->font();
    font.setPixelSize(18);
    box.textLabel()->setFont(font);
    box.setIcon(PictureTestKit::solid(40, 60, Qt::red));
    QVERIFY(!box.iconLabel()->isHidden());
    QCOMPARE(box.iconLabel()->pixmap(Qt::ReturnByValue).height(), 18);
    QCOMPARE(box.iconLabel()->pixmap(Qt::ReturnByValue).width(), 12);
    box.setIcon(QPixmap());
    QVERIFY(box.iconLabel()->isHidden());
}

void TestComboBoxes::iconBoxChoosesFifth()
{
    QTemporaryDir dir;
    const QStringList paths = writePictures(dir, 8);
    ComboBoxIcon box;
    QFont font = box.textLabel()->font();
    font.setPixelSize(20);
    box.textLabel()->setFont(font);
    QSignalSpy changed(&box, &ComboBoxIcon::currentIndexChanged);
    box.setItems(paths);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 4);
    QCOMPARE(box.currentText(), QString());
    QCOMPARE(box.textLabel()->text(), QString());
    const QPixmap icon = box.iconLabel()->pixmap(Qt::ReturnByValue);
    QVERIFY(!icon.isNull());
    // The fifth picture is 50 x 20: at the text's 20 pixels it keeps its size.
    QCOMPARE(icon.size(), QSize(50, 20));
    QCOMPARE(PictureTestKit::colourAt(icon, 5, 5), QColor::fromHsv(4 * 40, 255, 255).toRgb());
    QCOMPARE(box.drop()->listView()->model(), box.model());

    box.setDropCurrentIndex(6);
    QCOMPARE(box.drop()->listView()->currentIndex().row(), 6);
    QCOMPARE(box.currentIndex(), 4);
}

void TestComboBoxes::iconBoxSecondSetItems()
{
    QTemporaryDir dir;
    const QStringList paths = writePictures(dir, 8);
    ComboBoxIcon box;
    box.setItems(paths);
    QPointer<ComboBoxIconModel> first = box.model();
    box.setItems(paths.mid(0, 6));
    QVERIFY(first.isNull());
    QCOMPARE(box.model()->rowCount(), 6);
    QCOMPARE(box.drop()->listView()->model(), box.model());
    // The texts are replaced, not appended to.
    box.setCurrentIndex(7);
    QCOMPARE(box.currentText(), QString());
    QVERIFY(box.iconLabel()->isHidden());
    box.setCurrentIndex(5);
    QCOMPARE(box.iconLabel()->pixmap(Qt::ReturnByValue).width(),
             60 * box.model()->iconHeight() / 20);

    box.clear();
    QCOMPARE(box.currentIndex(), -1);
    QVERIFY(box.iconLabel()->isHidden());
}

void TestComboBoxes::iconModelData()
{
    QTemporaryDir dir;
    QStringList paths = writePictures(dir, 8);
    ComboBoxIconModel model;
    QCOMPARE(model.iconHeight(), 14);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setItems(paths);
    QCOMPARE(reset.count(), 1);
    model.setIconHeight(10);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 8);
    for (int row = 0; row < 8; ++row)
        QCOMPARE(model.data(model.index(row, 0), Qt::DisplayRole), QVariant(QString()));
    const QPixmap icon = model.data(model.index(2, 0), Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(icon.height(), 10);
    QCOMPARE(icon.width(), 15);
    QVERIFY(model.data(model.index(0, 0), Qt::FontRole).canConvert<QFont>());
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(8, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    // An index of another model is no row of this one.
    ComboBoxIconModel other;
    other.setItems(paths.mid(0, 2));
    QVERIFY(!model.data(other.index(1, 0), Qt::DisplayRole).isValid());
    // A missing picture gives no icon and no warning of a scaled null pixmap.
    paths[3] = dir.filePath("missing.png");
    model.setItems(paths);
    PictureTestKit::takeWarnings();
    QVERIFY(model.data(model.index(3, 0), Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(PictureTestKit::takeWarnings(), QStringList());
}

void TestComboBoxes::iconModelTester()
{
    QTemporaryDir dir;
    ComboBoxIconModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(writePictures(dir, 3));
    model.setItems({});
    model.setItems(writePictures(dir, 8));
}

TAVO_TEST_MAIN(TestComboBoxes)
#include "tst_comboboxes.moc"
