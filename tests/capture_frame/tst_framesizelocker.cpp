// The frame size fields and lock, typed into as the user does: a click takes the
// field, keys type, and the lock lives on in Globals for the next capture overlay.
#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "capture_frame/inputframesizelocker.h"
#include "widgets/clickablelabel.h"
#include "widgets/lineeditwithfocusgrab.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

class TestFrameSizeLocker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void typing_data();
    void typing();
    void lockCarriesToTheNextLocker();
    void sizeChangedOutsideKeepsTheOldLock();
    void leavingAFieldRestoresItsValue();

private:
    struct Overlay
    {
        QWidget parent;
        InputFrameSizeLocker *locker;
        Overlay() : locker(new InputFrameSizeLocker(&parent)) { parent.show(); }
    };
    static LineEditWithFocusGrab *field(InputFrameSizeLocker *l, const char *name)
    {
        return l->findChild<LineEditWithFocusGrab *>(name);
    }
    static void clickLock(InputFrameSizeLocker *l)
    {
        auto *lock = l->findChild<ClickableLabel *>("lock");
        QTest::mouseClick(lock, Qt::LeftButton, Qt::NoModifier, lock->rect().center());
    }
    static QChar lockGlyph(InputFrameSizeLocker *l)
    {
        return l->findChild<ClickableLabel *>("lock")->text().at(0);
    }
};

void TestFrameSizeLocker::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

void TestFrameSizeLocker::init()
{
    // Each row starts with no lock stored.
    Globals::instance()->setFrameSizeLocked(false);
    Globals::instance()->setLockedFrameSize(QSize(0, 0));
}

void TestFrameSizeLocker::typing_data()
{
    const QSize desktop = availableDesktopGeometry().size();
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QSize>("lastEmitted"); // invalid: nothing emitted
    QTest::newRow("width") << "width"
                           << "640"
                           << "640" << QSize(640, 200);
    QTest::newRow("height") << "height"
                            << "480"
                            << "480" << QSize(300, 480);
    QTest::newRow("0 first is refused") << "width"
                                        << "0"
                                        << "" << QSize();
    QTest::newRow("below the minimum emits nothing") << "width"
                                                     << "1"
                                                     << "1" << QSize();
    QTest::newRow("wider than the desktop")
        << "width" << QString::number(desktop.width() + 1) << QString::number(desktop.width())
        << QSize(desktop.width(), 200);
    QTest::newRow("higher than the desktop")
        << "height" << QString::number(desktop.height() + 50) << QString::number(desktop.height())
        << QSize(300, desktop.height());
}

void TestFrameSizeLocker::typing()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QSize, lastEmitted);
    Overlay overlay;
    overlay.locker->setFrameSize(QSize(300, 200));
    QSignalSpy edited(overlay.locker, &InputFrameSizeLocker::sizeEdited);
    LineEditWithFocusGrab *f = field(overlay.locker, qPrintable(fieldName));
    QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->rect().center());
    QVERIFY(f->isActive());
    QTest::keyClicks(f, keys);
    QCOMPARE(f->text(), shown);
    if (!lastEmitted.isValid())
        QCOMPARE(edited.count(), 0);
    else
        QCOMPARE(edited.constLast().at(0).toSize(), lastEmitted);

    // Four digits at most (the input ended, so the desktop does not cut it).
    f->validateText();
    f->clear();
    QTest::keyClicks(f, "12345");
    QCOMPARE(f->text().size(), 4);
}

void TestFrameSizeLocker::lockCarriesToTheNextLocker()
{
    {
        Overlay first;
        QVERIFY(!first.locker->isLocked());
        QCOMPARE(lockGlyph(first.locker), QChar(0xE950));
        first.locker->setFrameSize(QSize(640, 360));
        clickLock(first.locker);
        QVERIFY(first.locker->isLocked());
        QCOMPARE(lockGlyph(first.locker), QChar(0xE951));
        QVERIFY(Globals::instance()->isFrameSizeLocked());
        QCOMPARE(Globals::instance()->lockedFrameSize(), QSize(640, 360));
    }
    Overlay next;
    QVERIFY(next.locker->isLocked());
    QCOMPARE(lockGlyph(next.locker), QChar(0xE951));
    QCOMPARE(next.locker->frameSize(), QSize(640, 360));
    // Unlocked again, the lock is gone for the one after.
    clickLock(next.locker);
    QVERIFY(!Globals::instance()->isFrameSizeLocked());
}

void TestFrameSizeLocker::sizeChangedOutsideKeepsTheOldLock()
{
    {
        Overlay first;
        first.locker->setFrameSize(QSize(640, 360));
        clickLock(first.locker);
    }
    {
        Overlay restoring;
        QVERIFY(restoring.locker->isLocked());
        restoring.locker->frameSizeChangedOutside(QSize(200, 100));
        QVERIFY(!restoring.locker->isLocked());
        QCOMPARE(lockGlyph(restoring.locker), QChar(0xE950));
        QCOMPARE(restoring.locker->frameSize(), QSize(200, 100));
        QVERIFY(!Globals::instance()->isFrameSizeLocked());
        // Locking again by hand does not store the restored size.
        restoring.locker->frameSizeChangedOutside(QSize(220, 110));
        clickLock(restoring.locker);
        QCOMPARE(Globals::instance()->lockedFrameSize(), QSize(640, 360));
    }
    Overlay next;
    QVERIFY(next.locker->isLocked());
    QCOMPARE(next.locker->frameSize(), QSize(640, 360));
}

void TestFrameSizeLocker::leavingAFieldRestoresItsValue()
{
    Overlay overlay;
    overlay.locker->setFrameSize(QSize(300, 200));
    LineEditWithFocusGrab *w = field(overlay.locker, "width");
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QTest::keyClicks(w, "5");
    // A click of the overlay elsewhere ends the input; the old value comes back.
    overlay.locker->finishEditingOutside(QPoint(-50, -50));
    QCOMPARE(w->text(), QStringLiteral("300"));
    QVERIFY(!w->isActive());
    QCOMPARE(overlay.locker->frameSize(), QSize(300, 200));
}

TAVO_TEST_MAIN(TestFrameSizeLocker)
#include "tst_framesizelocker.moc"
