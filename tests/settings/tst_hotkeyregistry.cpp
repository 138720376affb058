#include "settings/hotkeyregistry.h"

#include <QtTest>
#include "testmain.h"

#include <atomic>
#include <thread>
#include <vector>

// Only its address is used.
class GlobalHotKey
{
    int unused = 0;
};

class TestHotkeyRegistry : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void emptyRegistry();
    void claimAndHolder();
    void releaseUnknownChangesNothing();
    void copyIsStable();
    void keyOrder();
    void manyReadersWhileChanging();
};

static const QKeySequence kA = QKeySequence::fromString("CTRL+ALT+W", QKeySequence::NativeText);
static const QKeySequence kB = QKeySequence::fromString("ALT+1", QKeySequence::NativeText);

void TestHotkeyRegistry::cleanup()
{
    for (const QKeySequence &s : HotkeyRegistry::registeredShortcuts())
        HotkeyRegistry::release(s);
}

void TestHotkeyRegistry::emptyRegistry()
{
    QVERIFY(HotkeyRegistry::registeredShortcuts().isEmpty());
    QVERIFY(HotkeyRegistry::holder(kA) == nullptr);
}

void TestHotkeyRegistry::claimAndHolder()
{
    GlobalHotKey one, two;
    HotkeyRegistry::claim(kA, &one);
    QCOMPARE(HotkeyRegistry::holder(kA), &one);
    QVERIFY(HotkeyRegistry::holder(kB) == nullptr);
    QCOMPARE(HotkeyRegistry::registeredShortcuts(), QList<QKeySequence>{kA});
    HotkeyRegistry::claim(kB, &two);
    HotkeyRegistry::release(kA);
    QVERIFY(HotkeyRegistry::holder(kA) == nullptr);
    QCOMPARE(HotkeyRegistry::holder(kB), &two);
}

void TestHotkeyRegistry::releaseUnknownChangesNothing()
{
    GlobalHotKey one;
    HotkeyRegistry::claim(kA, &one);
    HotkeyRegistry::release(kB);
    QCOMPARE(HotkeyRegistry::registeredShortcuts(), QList<QKeySequence>{kA});
    QCOMPARE(HotkeyRegistry::holder(kA), &one);
}

void TestHotkeyRegistry::copyIsStable()
{
    GlobalHotKey one;
    HotkeyRegistry::claim(kA, &one);
    const QList<QKeySequence> before = HotkeyRegistry::registeredShortcuts();
    HotkeyRegistry::release(kA);
    HotkeyRegistry::claim(kB, &one);
    QCOMPARE(before, QList<QKeySequence>{kA});
}

void TestHotkeyRegistry::keyOrder()
{
    GlobalHotKey h;
    const QList<QKeySequence> seqs{kA, kB, QKeySequence("Ctrl+Shift+`"), QKeySequence("Alt+R")};
    for (const QKeySequence &s : seqs)
        HotkeyRegistry::claim(s, &h);
    const QList<QKeySequence> listed = HotkeyRegistry::registeredShortcuts();
    QCOMPARE(listed.size(), seqs.size());
    for (int i = 1; i < listed.size(); ++i)
        QVERIFY(listed[i - 1] < listed[i]);
}

// Readers on their own threads, as the input hook reads, while this thread claims and
// releases. Under ThreadSanitizer any unguarded access fails the run.
void TestHotkeyRegistry::manyReadersWhileChanging()
{
    std::vector<GlobalHotKey> hotkeys(8);
    QList<QKeySequence> seqs;
    for (int i = 0; i < 8; ++i)
        seqs << QKeySequence(QStringLiteral("Ctrl+Alt+%1").arg(i));

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QList<QKeySequence> copy = HotkeyRegistry::registeredShortcuts();
                for (const QKeySequence &s : copy)
                    if (s.isEmpty())
                        qFatal("empty sequence in the registry");
                HotkeyRegistry::holder(seqs.at(int(reads.fetch_add(1) % seqs.size())));
            }
        });
    }
    for (int round = 0; round < 3000; ++round) {
        const int i = round % seqs.size();
        if ((round / seqs.size()) % 2 == 0)
            HotkeyRegistry::claim(seqs[i], &hotkeys[size_t(i)]);
        else
            HotkeyRegistry::release(seqs[i]);
    }
    stop = true;
    for (std::thread &t : readers)
        t.join();
    QVERIFY(reads.load() > 0);
}

TAVO_TEST_GUILESS_MAIN(TestHotkeyRegistry)
#include "tst_hotkeyregistry.moc"
