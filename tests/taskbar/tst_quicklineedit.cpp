// The inline note editor: how each way of ending an edit is reported.
#include "app/globals.h"
#include "app/uimetrics.h"
#include "taskbar/quicklineedit.h"
#include "widgets/clickablelabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"

class QuickLineEditTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(tavo_assets);
        baseFontPixelSize = 15;
        initUiMetrics(100);
        qApp->installEventFilter(Globals::instance()->appEventFilter());
    }

    void init()
    {
        m_window = new QWidget;
        auto *layout = new QHBoxLayout(m_window);
        m_edit = new QuickLineEdit(m_window);
        m_other = new QLineEdit(m_window);
        m_label = new QLabel(QStringLiteral("elsewhere"), m_window);
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        layout->addWidget(m_label);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_edit->setFocus();
        QTRY_VERIFY(m_edit->hasFocus());
        m_finished = new QSignalSpy(m_edit, &QuickLineEdit::editFinished);
        m_cancelled = new QSignalSpy(m_edit, &QuickLineEdit::editCancelled);
    }

    void cleanup()
    {
        delete m_finished;
        delete m_cancelled;
        delete m_window;
    }

    void returnConfirmsAndKeepsText()
    {
        QTest::keyClicks(m_edit, QStringLiteral("  two  words "));
        QTest::keyClick(m_edit, Qt::Key_Return);
        QCOMPARE(m_finished->count(), 1);
        QCOMPARE(m_cancelled->count(), 0);
        QCOMPARE(m_edit->text(), QStringLiteral("  two  words "));
    }

    void escapeCancels()
    {
        QTest::keyClick(m_edit, Qt::Key_Escape);
        QCOMPARE(m_cancelled->count(), 1);
        QCOMPARE(m_finished->count(), 0);
    }

    void iconPressConfirmsOnly()
    {
        QVERIFY(m_edit->icon()->isVisible());
        QTest::mousePress(m_edit->icon(), Qt::LeftButton);
        QCOMPARE(m_finished->count(), 1);
        QCOMPARE(m_cancelled->count(), 0);
    }

    void addedFinishingObjectConfirms()
    {
        m_edit->addFinishingObject(m_label);
        QTest::mousePress(m_label, Qt::LeftButton);
        QCOMPARE(m_finished->count(), 1);
        QCOMPARE(m_cancelled->count(), 0);
    }

    void pressInsideEditorIsIgnored()
    {
        QTest::mousePress(m_edit, Qt::LeftButton, {}, QPoint(3, m_edit->height() / 2));
        QCOMPARE(m_finished->count(), 0);
        QCOMPARE(m_cancelled->count(), 0);
    }

    void pressElsewhereCancelsOnlyWhileFocused()
    {
        QTest::mousePress(m_label, Qt::LeftButton);
        QCOMPARE(m_cancelled->count(), 1);
        QCOMPARE(m_finished->count(), 0);

        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
        m_cancelled->clear();
        QTest::mousePress(m_label, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mousePress(m_label, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(m_cancelled->count(), 0);
        QCOMPARE(m_finished->count(), 0);
    }

    void focusLossToWidgetCancels()
    {
        m_other->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_cancelled->count(), 1);
    }

    void windowDeactivationKeepsEdit()
    {
        QWidget second;
        second.show();
        second.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QVERIFY(!m_edit->hasFocus());
        QCOMPARE(m_cancelled->count(), 0);
        QCOMPARE(m_finished->count(), 0);
    }

    void cancelEditEmits()
    {
        m_edit->cancelEdit();
        m_edit->cancelEdit();
        QCOMPARE(m_cancelled->count(), 2);
    }

    void iconLayoutFollowsHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("side");
        QTest::newRow("30 px") << 30 << 28;
        QTest::newRow("44 px") << 44 << 42;
    }

    void iconLayoutFollowsHeight()
    {
        QFETCH(int, height);
        QFETCH(int, side);
        QuickLineEdit edit;
        edit.resize(200, height);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QCOMPARE(edit.icon()->size(), QSize(side, side));
        QCOMPARE(edit.textMargins().right(), side);
        QCOMPARE(edit.icon()->pos(), QPoint(200 - side - 1, (height - 1) / 2 - (side - 1) / 2));
        // The check mark is drawn from our own picture, no taller than half the contents.
        const QPixmap shown = edit.icon()->normalPixmap();
        QVERIFY(!shown.isNull());
        QVERIFY(shown.height() / shown.devicePixelRatioF() <= edit.contentsRect().height() / 2);
    }

    void styleSheetKeepsIconLayout()
    {
        QuickLineEdit edit;
        edit.resize(200, 30);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.applyStyleSheet(QStringLiteral("QuickLineEdit { color: black; padding: 4px; }"));
        QCOMPARE(edit.icon()->size(), QSize(28, 28));
        QCOMPARE(edit.textMargins().right(), 28);
        edit.hideIcon();
        QVERIFY(edit.icon()->isHidden());
        edit.showIcon();
        QVERIFY(!edit.icon()->isHidden());
    }

private:
    QWidget *m_window = nullptr;
    QuickLineEdit *m_edit = nullptr;
    QLineEdit *m_other = nullptr;
    QLabel *m_label = nullptr;
    QSignalSpy *m_finished = nullptr;
    QSignalSpy *m_cancelled = nullptr;
};

TAVO_TEST_MAIN(QuickLineEditTest)
#include "tst_quicklineedit.moc"
