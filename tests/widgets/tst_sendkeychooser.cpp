// The send-key card on the comment editor's send button.
#include "picturetestkit.h"
#include "settingshome.h"

#include "app/globals.h"
#include "settings/settings.h"
#include "widgets/clickablelabel.h"
#include "widgets/sendbuttontooltip.h"
#include "widgets/tooltipwidget.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>
#include "testmain.h"

// Stands for the comment editor: takes the key through the slot the chooser calls.
class FakeEditor : public QObject
{
    Q_OBJECT
public slots:
    void setSendActionKeySequence(const QKeySequence &seq) { received << seq; }

public:
    QList<QKeySequence> received;
};

class TestSendKeyChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void storedChoiceIsRed();
    void clickStoresAndSwaps();
    void clickOnChoiceInForce();
    void registeredEditorTakesTheKey();
    void unknownStoredSequenceLeavesBothBlack();
    void toolTipIsConsumedAndPlacesCard();
    void leaveHidesUnlessPointerInCard();
    void fontScaled_data();
    void fontScaled();

private:
    static QKeySequence storedSequence(const QString &file);
    SettingsHome m_home;
    QWidget *m_page = nullptr;
    QPushButton *m_button = nullptr;
};

static const QColor accent(0xbc, 0x30, 0x28);

QKeySequence TestSendKeyChooser::storedSequence(const QString &file)
{
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup("AppSettings");
    const QVariant v = s.value("sendCommentKeySequence");
    return v.userType() == QMetaType::QKeySequence ? v.value<QKeySequence>()
                                                   : QKeySequence::fromString(v.toString());
}

void TestSendKeyChooser::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    PictureTestKit::setUp();
    {
        QSettings s(m_home.settingsFile(), QSettings::IniFormat);
        s.beginGroup("AppSettings");
        s.setValue("sendCommentKeySequence", "Ctrl+Enter");
    }
    QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
             QKeySequence::fromString("Ctrl+Enter"));
}

void TestSendKeyChooser::init()
{
    delete m_page;
    m_page = new QWidget;
    m_page->resize(400, 300);
    m_button = new QPushButton("Send", m_page);
    m_button->setGeometry(300, 250, 60, 30);
    m_page->show();
    Globals::instance()->setCommentEditor(nullptr);
}

void TestSendKeyChooser::storedChoiceIsRed()
{
    SendButtonToolTip chooser(m_page, m_button);
    QCOMPARE(chooser.card()->objectName(), QString("sendButtonToolTip"));
    QVERIFY(chooser.card()->isHidden());
    QCOMPARE(chooser.ctrlEnterChoice()->text(), QString("SEND BY CTRL+ENTER"));
    QCOMPARE(chooser.enterChoice()->text(), QString("SEND BY ENTER"));
    QCOMPARE(chooser.ctrlEnterChoice()->textColor(), accent);
    QCOMPARE(chooser.enterChoice()->textColor(), QColor(Qt::black));
}

void TestSendKeyChooser::clickStoresAndSwaps()
{
    Globals::instance()->settings()->setSendCommentKeySequence(QKeySequence("Ctrl+Enter"));
    SendButtonToolTip chooser(m_page, m_button);
    QTest::mouseClick(chooser.enterChoice(), Qt::LeftButton);
    QCOMPARE(chooser.enterChoice()->textColor(), accent);
    QCOMPARE(chooser.ctrlEnterChoice()->textColor(), QColor(Qt::black));
    QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
             QKeySequence::fromString("Enter"));
    QCOMPARE(storedSequence(m_home.settingsFile()), QKeySequence::fromString("Enter"));

    QTest::mouseClick(chooser.ctrlEnterChoice(), Qt::LeftButton);
    QCOMPARE(chooser.ctrlEnterChoice()->textColor(), accent);
    QCOMPARE(storedSequence(m_home.settingsFile()), QKeySequence::fromString("Ctrl+Enter"));
}

void TestSendKeyChooser::clickOnChoiceInForce()
{
    Globals::instance()->settings()->setSendCommentKeySequence(QKeySequence("Enter"));
    SendButtonToolTip chooser(m_page, m_button);
    QTest::mouseClick(chooser.enterChoice(), Qt::LeftButton);
    QCOMPARE(chooser.keySequence(), QKeySequence::fromString("Enter"));
    QCOMPARE(chooser.enterChoice()->textColor(), accent);
    QCOMPARE(chooser.ctrlEnterChoice()->textColor(), QColor(Qt::black));
}

void TestSendKeyChooser::registeredEditorTakesTheKey()
{
    Globals::instance()->settings()->setSendCommentKeySequence(QKeySequence("Enter"));
    SendButtonToolTip chooser(m_page, m_button);
    {
        FakeEditor editor;
        Globals::instance()->setCommentEditor(&editor);
        QTest::mouseClick(chooser.ctrlEnterChoice(), Qt::LeftButton);
        QCOMPARE(editor.received, QList<QKeySequence>{QKeySequence::fromString("Ctrl+Enter")});
        // The editor stores it; the chooser leaves the settings to it.
        QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
                 QKeySequence::fromString("Enter"));
        QCOMPARE(chooser.ctrlEnterChoice()->textColor(), accent);
    }
    // The editor is gone: the choice reaches the settings again.
    QVERIFY(!Globals::instance()->commentEditor());
    QTest::mouseClick(chooser.enterChoice(), Qt::LeftButton);
    QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
             QKeySequence::fromString("Enter"));

    // An object without the slot does not swallow the choice either.
    QObject stranger;
    Globals::instance()->setCommentEditor(&stranger);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    QTest::mouseClick(chooser.ctrlEnterChoice(), Qt::LeftButton);
    QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
             QKeySequence::fromString("Ctrl+Enter"));
    Globals::instance()->setCommentEditor(nullptr);
}

void TestSendKeyChooser::unknownStoredSequenceLeavesBothBlack()
{
    Globals::instance()->settings()->setSendCommentKeySequence(QKeySequence("Alt+S"));
    SendButtonToolTip chooser(m_page, m_button);
    QCOMPARE(chooser.enterChoice()->textColor(), QColor(Qt::black));
    QCOMPARE(chooser.ctrlEnterChoice()->textColor(), QColor(Qt::black));
}

void TestSendKeyChooser::toolTipIsConsumedAndPlacesCard()
{
    m_button->setToolTip("standard");
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), m_button->mapToGlobal(QPoint(5, 5)));
    // Without the chooser the standard tool tip shows.
    QApplication::sendEvent(m_button, &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    SendButtonToolTip chooser(m_page, m_button);
    m_button->installEventFilter(&chooser);
    QApplication::sendEvent(m_button, &tip);
    QVERIFY(chooser.card()->isVisible());
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(chooser.eventFilter(m_button, &tip));
    const QRect card = chooser.card()->geometry();
    QCOMPARE(card.right(), m_button->geometry().right());
    // Its last row lies metric 5 below the button's top edge.
    QCOMPARE(card.bottom(), m_button->geometry().top() + 5);

    QEvent other(QEvent::MouseMove);
    QVERIFY(!chooser.eventFilter(m_button, &other));
    QObject plain;
    QVERIFY(!chooser.eventFilter(&plain, &tip));
}

void TestSendKeyChooser::leaveHidesUnlessPointerInCard()
{
    SendButtonToolTip chooser(m_page, m_button);
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), QPoint());
    chooser.eventFilter(m_button, &tip);
    QVERIFY(chooser.card()->isVisible());

    QEvent leave(QEvent::Leave);
    QCursor::setPos(chooser.card()->mapToGlobal(QPoint(3, 3)));
    QVERIFY(!chooser.eventFilter(m_button, &leave));
    QVERIFY(chooser.card()->isVisible());

    QCursor::setPos(m_button->mapToGlobal(QPoint(5, m_button->height() + 20)));
    QVERIFY(!chooser.eventFilter(m_button, &leave));
    QVERIFY(chooser.card()->isHidden());

    // The card's own rule: leaving it hides it.
    chooser.eventFilter(m_button, &tip);
    QApplication::sendEvent(chooser.card(), &leave);
    QVERIFY(chooser.card()->isHidden());
}

void TestSendKeyChooser::fontScaled_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("expected");
    QTest::newRow("15") << 15 << 12;
    QTest::newRow("16") << 16 << 13;
    QTest::newRow("1") << 1 << 1;
}

void TestSendKeyChooser::fontScaled()
{
    QFETCH(int, pixels);
    QFETCH(int, expected);
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    QApplication::setFont(f);
    SendButtonToolTip chooser(m_page, m_button);
    QCOMPARE(chooser.enterChoice()->font().pixelSize(), expected);
    QCOMPARE(chooser.ctrlEnterChoice()->font().pixelSize(), expected);
}

TAVO_TEST_MAIN(TestSendKeyChooser)
#include "tst_sendkeychooser.moc"
