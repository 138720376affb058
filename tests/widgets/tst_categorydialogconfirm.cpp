#include "app/uimetrics.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/clickablelabel.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// The yes-or-no overlay, on a real parent window.
class TestCategoryDialogConfirm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void coversAndFollowsItsParent();
    void closing_data();
    void closing();
    void yesLeavesTheOverlayToItsOwner();

private:
    CategoryDialogConfirm *open(const QString &text = QString());
    QWidget *m_parent = nullptr;
};

void TestCategoryDialogConfirm::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

void TestCategoryDialogConfirm::init()
{
    m_parent = new QWidget;
    m_parent->resize(800, 500);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void TestCategoryDialogConfirm::cleanup()
{
    delete m_parent;
    m_parent = nullptr;
}

CategoryDialogConfirm *TestCategoryDialogConfirm::open(const QString &text)
{
    auto *dialog = new CategoryDialogConfirm(1, m_parent, text);
    dialog->show();
    QCoreApplication::processEvents();
    return dialog;
}

void TestCategoryDialogConfirm::texts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one tag") << 1 << QString() << "Delete a tag?";
    QTest::newRow("three tags") << 3 << QString() << "Delete 3 tags?";
    QTest::newRow("own text wins") << 3 << "Delete 2 screenshots?"
                                   << "Delete 2 screenshots?";
    QTest::newRow("markup stays text") << 1 << "<b>x</b>"
                                       << "<b>x</b>";
}

void TestCategoryDialogConfirm::texts()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    CategoryDialogConfirm dialog(count, m_parent, text);
    QCOMPARE(dialog.messageLabel()->text(), shown);
    QCOMPARE(dialog.messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.noButton()->text(), QString("NO"));
    QCOMPARE(dialog.yesButton()->text(), QString("YES"));
}

void TestCategoryDialogConfirm::coversAndFollowsItsParent()
{
    CategoryDialogConfirm *dialog = open();
    QCOMPARE(dialog->geometry(), m_parent->rect());
    QCOMPARE(dialog->frame()->width(), uiMetric(400));
    // The dimming: black at half alpha over a white parent.
    const QImage shot = dialog->grab().toImage();
    const QColor corner = shot.pixelColor(5, 5);
    QVERIFY2(corner.red() < 140 && corner.red() > 110, qPrintable(corner.name()));

    m_parent->resize(1000, 700);
    QCoreApplication::processEvents();
    QCOMPARE(dialog->size(), QSize(1000, 700));
    QTRY_COMPARE(dialog->frame()->geometry().center().x(), dialog->rect().center().x());
    QVERIFY(qAbs(dialog->frame()->geometry().center().y() - dialog->rect().center().y()) <= 1);
}

void TestCategoryDialogConfirm::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("press outside the card") << "outside" << true;
    QTest::newRow("press on the card") << "card" << false;
    QTest::newRow("Escape") << "escape" << true;
    QTest::newRow("Enter") << "enter" << false;
    QTest::newRow("NO") << "no" << true;
}

void TestCategoryDialogConfirm::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    QPointer<CategoryDialogConfirm> dialog = open();
    QSignalSpy accepted(dialog.data(), &CategoryDialogConfirm::accepted);
    if (how == "outside")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == "card")
        QTest::mouseClick(dialog, Qt::LeftButton, {},
                          dialog->frame()->geometry().topLeft() + QPoint(3, 3));
    else if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (how == "enter")
        QTest::keyClick(dialog, Qt::Key_Return);
    else if (how == "no")
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dialog.isNull(), closes);
    QCOMPARE(accepted.count(), 0);
    delete dialog;
}

void TestCategoryDialogConfirm::yesLeavesTheOverlayToItsOwner()
{
    QPointer<CategoryDialogConfirm> dialog = open("Delete a video?");
    QSignalSpy accepted(dialog.data(), &CategoryDialogConfirm::accepted);
    QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    delete dialog;
}

TAVO_TEST_MAIN(TestCategoryDialogConfirm)
#include "tst_categorydialogconfirm.moc"
