// The kept drop shadow against Qt's own: the same pixels, blurred again only when the
// shaded widget changes.
#include "widgets/cacheddropshadoweffect.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QtTest>
#include "testmain.h"

namespace {

// A shaded vertical line inside a parent, as the task bar has it.
struct Shaded
{
    QWidget parent;
    QFrame *line = nullptr;

    explicit Shaded(QGraphicsDropShadowEffect *effect)
    {
        parent.resize(60, 120);
        parent.setStyleSheet(QStringLiteral("background: white"));
        line = new QFrame(&parent);
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(20, 10, 5, 90);
        line->setLineWidth(5);
        effect->setParent(line);
        effect->setOffset(0, 0);
        effect->setColor(QColor(0, 0, 0, 80));
        effect->setBlurRadius(7);
        line->setGraphicsEffect(effect);
    }
    QImage picture() { return parent.grab().toImage(); }
};

} // namespace

class TestCachedDropShadowEffect : public QObject
{
    Q_OBJECT
private slots:
    void drawsAsTheQtEffect_data();
    void drawsAsTheQtEffect();
};

void TestCachedDropShadowEffect::drawsAsTheQtEffect_data()
{
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("around") << qreal(7) << QPointF(0, 0);
    QTest::newRow("moved") << qreal(12) << QPointF(3, -2);
    QTest::newRow("small") << qreal(2) << QPointF(1, 1);
}

void TestCachedDropShadowEffect::drawsAsTheQtEffect()
{
    QFETCH(qreal, radius);
    QFETCH(QPointF, offset);
    auto *plainEffect = new QGraphicsDropShadowEffect;
    auto *keptEffect = new CachedDropShadowEffect;
    Shaded plain(plainEffect);
    Shaded kept(keptEffect);
    for (QGraphicsDropShadowEffect *e :
         {plainEffect, static_cast<QGraphicsDropShadowEffect *>(keptEffect)}) {
        e->setBlurRadius(radius);
        e->setOffset(offset);
    }
    const QImage expected = plain.picture();
    QCOMPARE(kept.picture(), expected);
    const int blurs = keptEffect->blurs();
    QVERIFY(blurs >= 1);
    // Painted again unchanged: nothing is blurred again.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(kept.picture(), expected);
    QCOMPARE(keptEffect->blurs(), blurs);
    // A changed line and a changed colour are shaded anew.
    for (Shaded *s : {&plain, &kept})
        s->line->setFrameShape(QFrame::HLine);
    QCOMPARE(kept.picture(), plain.picture());
    QVERIFY(keptEffect->blurs() > blurs);
    plainEffect->setColor(Qt::red);
    keptEffect->setColor(Qt::red);
    QCOMPARE(kept.picture(), plain.picture());
}

TAVO_TEST_MAIN(TestCachedDropShadowEffect)
#include "tst_cacheddropshadoweffect.moc"
