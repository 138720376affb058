#include "app/globals.h"

#include <QTest>
#include "testmain.h"

// The arbitration between the input hook and the Wayland helper: which source's mouse
// events count, and the silence after the hook's keys.
class TestInputGate : public QObject
{
    Q_OBJECT

private slots:
    void gate()
    {
        Globals *g = Globals::instance();
        QVERIFY(!g->mouseEventGate(0, 2));    // nothing seen yet
        QVERIFY(!g->mouseEventGate(5000, 0)); // the hook at 5000: its window ends at 6000
        QVERIFY(!g->mouseEventGate(5500, 1)); // the helper within the window
        QVERIFY(!g->mouseEventGate(0, 2));
        QVERIFY(!g->mouseEventGate(6000, 1)); // at the window's end still the hook's
        QVERIFY(g->mouseEventGate(6001, 1));
        QVERIFY(g->mouseEventGate(0, 2)); // the helper saw the pointer last
        QVERIFY(!g->mouseEventGate(7000, 0));
        QVERIFY(!g->mouseEventGate(0, 2));
        QVERIFY(!g->mouseEventGate(99999, 3)); // unknown mode: nothing stored
        QVERIFY(!g->mouseEventGate(0, 2));
        // Compared as unsigned 64-bit times.
        QVERIFY(g->mouseEventGate(quint64(1) << 40, 1));
    }

    void keysSilenceTheHelper()
    {
        Globals *g = Globals::instance();
        QVERIFY(!g->isHelperInputSuppressed());
        g->suppressHelperInput();
        QVERIFY(g->isHelperInputSuppressed());
    }
};

TAVO_TEST_GUILESS_MAIN(TestInputGate)
#include "tst_inputgate.moc"
