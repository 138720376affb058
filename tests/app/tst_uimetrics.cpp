#include "app/constants.h"
#include "app/uimetrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include "testmain.h"
#include <QVBoxLayout>

static QStringList g_messages;
static void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // The offscreen platform's own remark is not about the sheet.
    if (!text.contains("propagateSizeHints"))
        g_messages << text;
}

class TestUiMetrics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(tavo_assets); }
    void metric_data();
    void metric();
    void derived_data();
    void derived();
    void styleSheetFilled_data();
    void styleSheetFilled();
    void styleSheetParsesCleanly();
};

void TestUiMetrics::metric_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("expected");
    const int rows[][3] = {{14, 0, 0},   {14, 1, 1},    {14, 3, 3},   {14, 8, 7},   {14, 10, 9},
                           {14, 15, 14}, {14, 100, 93}, {21, 2, 3},   {21, 3, 4},   {21, 10, 14},
                           {21, 15, 21}, {28, 1, 2},    {28, 10, 19}, {15, 33, 33}, {16, 15, 16}};
    for (const auto &r : rows)
        QTest::addRow("base %d metric %d", r[0], r[1]) << r[0] << r[1] << r[2];
    // Whole sizes never give an exact half (2 N base would be odd): the rounding is to the
    // nearest, checked on both sides of a half. 16 x 7 / 15 = 7.47, 16 x 8 / 15 = 8.53.
    QTest::newRow("just under a half") << 16 << 7 << 7;
    QTest::newRow("just over a half") << 16 << 8 << 9;
    QTest::newRow("large") << 16 << 1000 << 1067;
}

void TestUiMetrics::metric()
{
    QFETCH(int, base);
    QFETCH(int, design);
    QFETCH(int, expected);
    QCOMPARE(uiMetricForBase(design, base), expected);
    baseFontPixelSize = base;
    initUiMetrics(100);
    const int index = uiMetricTableIndex(design);
    if (index >= 0)
        QCOMPARE(uiMetricTable[index], expected);
}

void TestUiMetrics::derived_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("even10");
    QTest::addColumn<int>("hairline");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("round");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("settingsText");
    QTest::addColumn<int>("commentWidth");
    QTest::newRow("base 14, 100 %") << 14 << 100 << 10 << 1 << 822 << 47 << 20 << 32 << 12 << 565;
    QTest::newRow("base 15") << 15 << 100 << 10 << 1 << 879 << 51 << 22 << 35 << 13 << 565;
    QTest::newRow("base 28, 200 %") << 28 << 200 << 20 << 2 << 1640 << 94 << 41 << 65 << 24 << 1130;
    // 175 is not in the extra table: the settings text is plain metric 10.
    QTest::newRow("base 24, 175 %") << 24 << 175 << 16 << 2 << 1406 << 81 << 35 << 56 << 16 << 989;
}

void TestUiMetrics::derived()
{
    QFETCH(int, base);
    QFETCH(int, scale);
    baseFontPixelSize = base;
    initUiMetrics(scale);
    QTEST(uiMetricTable[uiMetricEven10Index], "even10");
    QTEST(hairlineWidth, "hairline");
    QTEST(contentWidth, "content");
    QTEST(roundIconSize, "round");
    QCOMPARE((roundIconSize - uiMetric(33)) % 2, 0);
    QTEST(iconGlyphSize, "glyph");
    QTEST(propertyIconSize, "property");
    QCOMPARE(defaultIconFontSize, iconGlyphSize);
    QCOMPARE(iconButtonSize, propertyIconSize);
    QTEST(settingsTextSize, "settingsText");
    QTEST(commentImageWidth, "commentWidth");
    QCOMPARE(imageScale, scale / 100.0);
    QCOMPARE(avatarStatusBlue.name(), QString("#589ae8"));
    QCOMPARE(avatarStatusGreen.name(), QString("#238e24"));
    if (base == 14)
        QCOMPARE(QSize(uiMetric(1032), uiMetric(820)), QSize(963, 765));
}

void TestUiMetrics::styleSheetFilled_data()
{
    QTest::addColumn<int>("base");
    QTest::newRow("14") << 14;
    QTest::newRow("21") << 21;
    QTest::newRow("41") << 41;
}

void TestUiMetrics::styleSheetFilled()
{
    QFETCH(int, base);
    // Every placeholder of the template is used, and none beyond the last.
    const QString tpl = applicationStyleSheetTemplate();
    for (int n = 1; n <= applicationStyleSheetPlaceholders; ++n)
        QVERIFY2(tpl.contains(QRegularExpression(QString("%%1(?!\\d)").arg(n))),
                 qPrintable(QString::number(n)));
    QVERIFY(!tpl.contains(
        QRegularExpression(QString("%%1(?!\\d)").arg(applicationStyleSheetPlaceholders + 1))));

    baseFontPixelSize = base;
    initUiMetrics(100);
    const QString sheet = applicationStyleSheet;
    QVERIFY(!sheet.contains(QRegularExpression("%\\d")));
    QVERIFY(sheet.contains("background-color: #386ab3"));
    QVERIFY(sheet.contains("background-color: #f4f4f4"));
    QVERIFY(sheet.contains("QLabel#appTitleLabel { color: blue; font-size: " +
                           QString::number(uiMetric(26)) + "px; }"));
    QVERIFY(sheet.contains("QPushButton#checkUpdatesButton { background: none; border: none; "
                           "color: blue; }"));
    QVERIFY(sheet.contains(QString("QScrollBar:vertical { width: %1px;").arg(uiMetric(8))));
    QVERIFY(sheet.contains(QString("QPushButton { background-color: #386ab3; color: white; "
                                   "border-radius: %1px;")
                               .arg(uiMetric(3))));
    // Slider handle margins: half the difference of two even sizes, a whole number.
    const int groove = roundUpToEven(uiMetric(5));
    const int handle = roundUpToEven(uiMetric(12));
    QVERIFY(sheet.contains(QString("width: %1px;\n    height: %1px; margin-top: -%2px;")
                               .arg(handle)
                               .arg((handle - groove) / 2)));
    QCOMPARE((handle - groove) % 2, 0);
    QVERIFY(sheet.contains(QString("left: -%1px;").arg(uiMetric(5))));
    QVERIFY(sheet.contains(QString("font-size: %1px; }").arg(settingsTextSize / 2 * 2)));
}

void TestUiMetrics::styleSheetParsesCleanly()
{
    baseFontPixelSize = 14;
    initUiMetrics(100);
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    qApp->setStyleSheet(applicationStyleSheet);
    {
        QWidget page;
        page.setObjectName("centralWidget");
        auto *layout = new QVBoxLayout(&page);
        auto *title = new QLabel("Tavo");
        title->setObjectName("appTitleLabel");
        layout->addWidget(title);
        auto *bar = new QLabel("notice");
        bar->setObjectName("notificationBar");
        layout->addWidget(bar);
        layout->addWidget(new QPushButton("Push"));
        auto *check = new QPushButton("Check");
        check->setObjectName("checkUpdatesButton");
        layout->addWidget(check);
        layout->addWidget(new QLineEdit);
        auto *combo = new QComboBox;
        combo->addItems({"a", "b"});
        layout->addWidget(combo);
        layout->addWidget(new QCheckBox("c"));
        layout->addWidget(new QRadioButton("r"));
        layout->addWidget(new QSlider(Qt::Horizontal));
        layout->addWidget(new QScrollBar(Qt::Vertical));
        layout->addWidget(new QProgressBar);
        layout->addWidget(new QListView);
        auto *frame = new QFrame;
        frame->setFrameShape(QFrame::HLine);
        layout->addWidget(frame);
        page.show();
        QMenu menu;
        menu.addAction("item");
        menu.ensurePolished();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.grab();
        // The sheet took effect: the push button is the program's blue.
        QPushButton *push = page.findChild<QPushButton *>();
        QCOMPARE(push->grab().toImage().pixelColor(push->width() / 2, 2).name(),
                 QString("#386ab3"));
    }
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(old);
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
}

TAVO_TEST_MAIN(TestUiMetrics)
#include "tst_uimetrics.moc"
