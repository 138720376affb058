#include "app/constants.h"
#include "widgets/infodialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include "testmain.h"

class TestInfoDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void looksAndStaysOnTop_data();
    void looksAndStaysOnTop();
    void closingDeletesIt_data();
    void closingDeletesIt();
};

void TestInfoDialog::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    // A look of our own that no default could match.
    applicationStyleSheet = QStringLiteral("QPushButton { color: #123456; }");
}

void TestInfoDialog::looksAndStaysOnTop_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("without parent") << false;
    QTest::newRow("with parent") << true;
}

void TestInfoDialog::looksAndStaysOnTop()
{
    QFETCH(bool, withParent);
    QWidget parent;
    QPointer<InfoDialog> dialog = new InfoDialog(withParent ? &parent : nullptr);
    dialog->setText(QStringLiteral("Two\nlines"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->styleSheet(), applicationStyleSheet);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Tavo Time Tracker"));
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Two\nlines"));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);
    // The sheet reaches the button, parent or not.
    QCOMPARE(close->palette().color(QPalette::ButtonText), QColor(0x12, 0x34, 0x56));
    delete dialog;
}

void TestInfoDialog::closingDeletesIt_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Close button") << 0;
    QTest::newRow("window closed") << 1;
    QTest::newRow("Escape") << 2;
}

void TestInfoDialog::closingDeletesIt()
{
    QFETCH(int, how);
    QPointer<InfoDialog> dialog = new InfoDialog(nullptr);
    dialog->setText(QStringLiteral("x"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    if (how == 0)
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")),
                          Qt::LeftButton);
    else if (how == 1)
        dialog->close();
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(dialog.isNull());
}

TAVO_TEST_MAIN(TestInfoDialog)
#include "tst_infodialog.moc"
