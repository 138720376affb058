#include "picturetestkit.h"
#include "testhome.h"

#include "widgets/gallerybutton.h"
#include "widgets/imagebutton.h"
#include "widgets/imagebuttonbig.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

static void enter(QWidget *w)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}

static void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

static void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons held = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Signals of a thumbnail in order, as one string.
template <typename Button> static QStringList *record(Button *b)
{
    auto *seen = new QStringList;
    QObject::connect(b, &QObject::destroyed, [seen] { delete seen; });
    QObject::connect(b, &Button::dragAndDrop, [seen] { *seen << "drag"; });
    QObject::connect(b, &ClickableLabel::clicked, [seen] { *seen << "clicked"; });
    QObject::connect(b, &ClickableLabel::cancelled, [seen] { *seen << "cancelled"; });
    return seen;
}

class TestImageButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dragThenClick_data();
    void dragThenClick();
    void closeButton();
    void videoModeNeverShowsClose();
    void checkLabel();
    void galleryButtonIsPlain();

private:
    TestHome m_home;
};

void TestImageButtons::initTestCase()
{
    PictureTestKit::setUp();
}

void TestImageButtons::dragThenClick_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("moves");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QString>("expected");
    for (const QString kind : {"small", "big"}) {
        QTest::addRow("%s: no move", qPrintable(kind)) << kind << 0 << QPoint(10, 10) << "clicked";
        QTest::addRow("%s: one pixel", qPrintable(kind))
            << kind << 1 << QPoint(11, 10) << "drag clicked";
        QTest::addRow("%s: many moves", qPrintable(kind))
            << kind << 5 << QPoint(15, 10) << "drag clicked";
        QTest::addRow("%s: out", qPrintable(kind))
            << kind << 2 << QPoint(90, 10) << "drag cancelled";
    }
}

void TestImageButtons::dragThenClick()
{
    QFETCH(QString, kind);
    QFETCH(int, moves);
    QFETCH(QPoint, release);
    QFETCH(QString, expected);
    QScopedPointer<ClickableLabel> button;
    QStringList *seen;
    if (kind == "small") {
        auto *b = new ImageButton;
        seen = record(b);
        button.reset(b);
    } else {
        auto *b = new ImageButtonBig;
        seen = record(b);
        button.reset(b);
    }
    button->resize(60, 40);
    mouse(button.data(), QEvent::MouseButtonPress, QPoint(10, 10));
    for (int i = 1; i <= moves; ++i)
        mouse(button.data(), QEvent::MouseMove, QPoint(10 + i, 10));
    mouse(button.data(), QEvent::MouseButtonRelease, release, Qt::NoButton);
    QCOMPARE(seen->join(' '), expected);

    // A move after the release, or after a leave, is no drag.
    seen->clear();
    mouse(button.data(), QEvent::MouseMove, QPoint(12, 12), Qt::NoButton);
    mouse(button.data(), QEvent::MouseButtonPress, QPoint(10, 10));
    leave(button.data());
    mouse(button.data(), QEvent::MouseMove, QPoint(12, 12));
    QCOMPARE(seen->join(' '), QString());
}

void TestImageButtons::closeButton()
{
    ImageButton button;
    QCOMPARE(button.mode(), 3);
    QCOMPARE(button.itemIndex, -1);
    ClickableLabel *close = button.closeLabel();
    QCOMPARE(close->size(), QSize(22, 22));
    QCOMPARE(close->text(), QString(QChar(0xE850)));
    QCOMPARE(close->font().pixelSize(), 7);
    QCOMPARE(close->styleSheet(),
             ClickableLabel::styleTemplate().arg(
                 "#ff1e1e1e", "#7f505050",
                 "border-top-left-radius: 3px;border-top-right-radius: "
                 "3px;border-bottom-left-radius: 3px;border-bottom-right-radius: 3px;"));
    QVERIFY(!close->isVisibleTo(&button));
    enter(&button);
    QVERIFY(close->isVisibleTo(&button));
    QSignalSpy closed(&button, &ImageButton::buttonClose);
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(closed.count(), 1);
    leave(&button);
    QVERIFY(!close->isVisibleTo(&button));
    button.setCloseHidden(false);
    QVERIFY(close->isVisibleTo(&button));
    QVERIFY(close->isEnabled());
}

void TestImageButtons::videoModeNeverShowsClose()
{
    ImageButton button;
    ClickableLabel *close = button.closeLabel();
    button.setMode(1);
    QVERIFY(!close->isEnabled());
    enter(&button);
    QVERIFY(!close->isVisibleTo(&button));
    leave(&button);
    enter(&button);
    QVERIFY(!close->isVisibleTo(&button));

    button.setMode(3); // shown at once, until the pointer enters and leaves
    QVERIFY(close->isVisibleTo(&button));
    QVERIFY(close->isEnabled());
    enter(&button);
    leave(&button);
    QVERIFY(!close->isVisibleTo(&button));
}

void TestImageButtons::checkLabel()
{
    ImageButtonBig button;
    QCOMPARE(button.contentType(), 3);
    button.setContentType(1);
    QCOMPARE(button.contentType(), 1);
    ClickableLabel *check = button.checkLabel();
    QCOMPARE(check->size(), QSize(30, 30));
    QCOMPARE(check->text(), QString(QChar(0xF096)));
    QVERIFY(!check->isVisibleTo(&button));

    QSignalSpy selected(&button, &ImageButtonBig::selected);
    enter(&button);
    QVERIFY(check->isVisibleTo(&button));
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).toBool(), true);
    QVERIFY(button.isSelected());
    QCOMPARE(check->text(), QString(QChar(0xE80F)));
    QVERIFY(check->styleSheet().contains("background-color: #ff386ab3;"));
    leave(&button);
    QVERIFY(check->isVisibleTo(&button)); // a selected item keeps its mark

    enter(&button);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(selected.takeFirst().at(0).toBool(), false);
    QCOMPARE(check->text(), QString(QChar(0xF096)));
    QVERIFY(check->isVisibleTo(&button)); // until the pointer leaves
    leave(&button);
    QVERIFY(!check->isVisibleTo(&button));

    button.setSelected(true);
    QVERIFY(check->isVisibleTo(&button));
    QCOMPARE(selected.count(), 0);
    button.setSelected(false);
    QVERIFY(!check->isVisibleTo(&button));
}

void TestImageButtons::galleryButtonIsPlain()
{
    GalleryButton button;
    button.resize(40, 40);
    QSignalSpy clicked(&button, &ClickableLabel::clicked);
    mouse(&button, QEvent::MouseButtonPress, QPoint(5, 5));
    mouse(&button, QEvent::MouseMove, QPoint(6, 5));
    mouse(&button, QEvent::MouseButtonRelease, QPoint(6, 5), Qt::NoButton);
    QCOMPARE(clicked.count(), 1);
}

TAVO_TEST_MAIN(TestImageButtons)
#include "tst_imagebuttons.moc"
