#include "gallery/delayedpixmap.h"

#include <QPainter>
#include <QPointer>
#include <QtTest>
#include "testmain.h"

class TestDelayedPixmap : public QObject
{
    Q_OBJECT

signals:
    void pictureReady(QPixmap pixmap);

private slots:
    void nullUntilSet();
    void keepsItsOwnCopy();
    void takesAPictureFromASignal();
    void goesWithItsParent();
};

void TestDelayedPixmap::nullUntilSet()
{
    DelayedPixmap holder;
    QVERIFY(holder.pixmap().isNull());
    QPixmap placeholder(4, 3);
    placeholder.fill(Qt::gray);
    holder.setPixmap(placeholder);
    QCOMPARE(holder.pixmap().size(), QSize(4, 3));
    holder.setPixmap(QPixmap());
    QVERIFY(holder.pixmap().isNull());
}

void TestDelayedPixmap::keepsItsOwnCopy()
{
    DelayedPixmap holder;
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    holder.setPixmap(picture);
    {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), Qt::blue);
    }
    QCOMPARE(holder.pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));

    QPixmap read = holder.pixmap();
    read.fill(Qt::green);
    QCOMPARE(holder.pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
}

void TestDelayedPixmap::takesAPictureFromASignal()
{
    DelayedPixmap holder;
    connect(this, &TestDelayedPixmap::pictureReady, &holder, &DelayedPixmap::setPixmap,
            Qt::QueuedConnection);
    QPixmap placeholder(2, 2);
    placeholder.fill(Qt::gray);
    holder.setPixmap(placeholder);
    QPixmap real(16, 9);
    real.fill(Qt::yellow);
    emit pictureReady(real);
    QCOMPARE(holder.pixmap().size(), QSize(2, 2));
    QTRY_COMPARE(holder.pixmap().size(), QSize(16, 9));
    QCOMPARE(holder.pixmap().toImage().pixelColor(0, 0), QColor(Qt::yellow));
}

void TestDelayedPixmap::goesWithItsParent()
{
    auto *parent = new QObject;
    QPointer<DelayedPixmap> holder = new DelayedPixmap(parent);
    QCOMPARE(holder->parent(), parent);
    delete parent;
    QVERIFY(holder.isNull());
}

TAVO_TEST_MAIN(TestDelayedPixmap)
#include "tst_delayedpixmap.moc"
