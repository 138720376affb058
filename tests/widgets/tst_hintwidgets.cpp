// The tip bubble, the message popup, the item-view tool tip and the self-hiding frame.
#include "picturetestkit.h"
#include "settingshome.h"

#include "app/globals.h"
#include "settings/settings.h"
#include "widgets/clickablelabel.h"
#include "widgets/hintwidget.h"
#include "widgets/messagewindow.h"
#include "widgets/tooltip.h"
#include "widgets/tooltipwidget.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QtTest>
#include "testmain.h"

class TestHintWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hintKeepsItsTipUntilCleared();
    void hintDisabledDrawsNothing();
    void hintFollowsStoredPreference_data();
    void hintFollowsStoredPreference();
    void closeGlyphDisablesOnce();
    void messageWindowIsPlainAndLarge();
    void messageWindowClosesFromGlyph();
    void toolTipBesideRow();
    void toolTipEmptyAreaAndEmptyText();
    void toolTipLabelDeletedByHost();
    void toolTipWidgetHidesOnLeave();

private:
    SettingsHome m_home;
};

void TestHintWidgets::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    PictureTestKit::setUp();
}

void TestHintWidgets::hintKeepsItsTipUntilCleared()
{
    Globals::instance()->settings()->setShowHintAboutApp(true);
    HintWidget hint;
    QCOMPARE(hint.objectName(), QString("HintWidget"));
    QVERIFY(hint.hintText().isEmpty());
    hint.showRandomHint();
    const QString first = hint.hintText();
    QVERIFY(first.contains("Screenshots mode: ") || first.contains("hotkeys"));
    for (int i = 0; i < 20; ++i) {
        hint.showRandomHint();
        QCOMPARE(hint.hintText(), first);
    }
    // After clearing, draws come from the list of five again.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        hint.clearHint();
        QVERIFY(hint.hintText().isEmpty());
        hint.showRandomHint();
        seen.insert(hint.hintText());
    }
    QCOMPARE(seen.size(), 5);
}

void TestHintWidgets::hintDisabledDrawsNothing()
{
    HintWidget hint;
    hint.setHintEnabled(false);
    QVERIFY(hint.isHidden());
    hint.showRandomHint();
    QVERIFY(hint.hintText().isEmpty());
    hint.setHintEnabled(true);
    QVERIFY(!hint.isHidden());
    hint.showRandomHint();
    QVERIFY(!hint.hintText().isEmpty());
}

void TestHintWidgets::hintFollowsStoredPreference_data()
{
    QTest::addColumn<bool>("preference");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TestHintWidgets::hintFollowsStoredPreference()
{
    QFETCH(bool, preference);
    Globals::instance()->settings()->setShowHintAboutApp(preference);
    QWidget parent;
    auto *hint = new HintWidget(&parent);
    parent.show();
    hint->show();
    QVERIFY(hint->isVisible());
    QTRY_COMPARE(hint->isHintEnabled(), preference);
    QCOMPARE(hint->isVisible(), preference);
}

void TestHintWidgets::closeGlyphDisablesOnce()
{
    Globals::instance()->settings()->setShowHintAboutApp(true);
    QWidget parent;
    auto *hint = new HintWidget(&parent);
    parent.show();
    QTest::qWait(30);
    QVERIFY(hint->isVisible());
    hint->showRandomHint();
    QSignalSpy updated(hint, &HintWidget::hintUpdated);
    QCOMPARE(hint->closeButton()->text(), QString(QChar(0xE908)));
    QTest::mouseClick(hint->closeButton(), Qt::LeftButton);
    QCOMPARE(updated.count(), 1);
    QVERIFY(!hint->isVisible());
    QVERIFY(!hint->isHintEnabled());
    QVERIFY(hint->hintText().isEmpty());
    QVERIFY(Globals::instance()->settings()->showHintAboutApp());
}

void TestHintWidgets::messageWindowIsPlainAndLarge()
{
    MessageWindow window("<b>Server</b> error");
    QCOMPARE(window.objectName(), QString("MessageWindow"));
    QVERIFY(window.windowFlags() & Qt::Popup);
    QCOMPARE(window.messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(window.messageLabel()->text(), QString("<b>Server</b> error"));
    window.show();
    QVERIFY(window.sizeHint().width() >= 400);
    QVERIFY(window.sizeHint().height() >= 400);
}

void TestHintWidgets::messageWindowClosesFromGlyph()
{
    auto *window = new MessageWindow("x");
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MessageWindow> guard(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->closeButton()->text(), QString(QChar(0xF00D)));
    QTest::mouseClick(window->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
}

namespace {
struct ListFixture
{
    QWidget host;
    QListView *view;
    QStandardItemModel model;
    ToolTip *tip;
    ListFixture()
    {
        host.resize(400, 300);
        view = new QListView(&host);
        view->setGeometry(10, 10, 100, 200);
        for (const char *t : {"<b>bold</b> name", "", "third"}) {
            auto *item = new QStandardItem(QString::fromLatin1(t) + " row");
            item->setToolTip(QString::fromLatin1(t));
            model.appendRow(item);
        }
        view->setModel(&model);
        tip = new ToolTip(&host, &host);
        view->viewport()->installEventFilter(tip);
        host.show();
    }
    bool sendToolTip(const QModelIndex &index)
    {
        const QPoint at = index.isValid() ? view->visualRect(index).center() : QPoint(50, 190);
        QHelpEvent e(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        return tip->eventFilter(view->viewport(), &e);
    }
};
} // namespace

void TestHintWidgets::toolTipBesideRow()
{
    ListFixture f;
    QLabel *label = f.tip->label();
    QCOMPARE(label->objectName(), QString("projectToolTip"));
    QVERIFY(f.sendToolTip(f.model.index(0, 0)));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QString("<b>bold</b> name"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    const QRect r = f.view->visualRect(f.model.index(0, 0));
    const QPoint expected = f.host.mapFromGlobal(f.view->viewport()->mapToGlobal(
        QPoint(r.right() + 10, (r.top() + r.bottom()) / 2 - (label->height() - 1) / 2)));
    QCOMPARE(label->pos(), expected);
    // Past the view's right edge.
    QVERIFY(label->x() > f.view->geometry().right() - 5);

    QEvent leave(QEvent::Leave);
    QVERIFY(!f.tip->eventFilter(f.view->viewport(), &leave));
    QVERIFY(label->isHidden());
}

void TestHintWidgets::toolTipEmptyAreaAndEmptyText()
{
    ListFixture f;
    QVERIFY(f.sendToolTip(f.model.index(2, 0)));
    QVERIFY(f.tip->label()->isVisible());
    // An empty tool-tip text hides the label; the event is still consumed.
    QVERIFY(f.sendToolTip(f.model.index(1, 0)));
    QVERIFY(f.tip->label()->isHidden());
    // Below the rows: the view handles the event.
    QVERIFY(!f.sendToolTip(QModelIndex()));
    // Not the viewport of a view.
    QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QVERIFY(!f.tip->eventFilter(&f.host, &e));
    QObject plain;
    QVERIFY(!f.tip->eventFilter(&plain, &e));
}

void TestHintWidgets::toolTipLabelDeletedByHost()
{
    auto *host = new QWidget;
    auto *tip = new ToolTip(host);
    delete host;
    QVERIFY(!tip->label());
    delete tip; // must not touch the deleted label
}

void TestHintWidgets::toolTipWidgetHidesOnLeave()
{
    QWidget watched;
    ToolTipWidget frame(&watched);
    QCOMPARE(frame.watched(), &watched);
    frame.show();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&frame, &leave);
    QVERIFY(frame.isHidden());
}

TAVO_TEST_MAIN(TestHintWidgets)
#include "tst_hintwidgets.moc"
