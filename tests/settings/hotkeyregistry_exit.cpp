// The process ends while another thread still reads the registry, as the input hook's
// thread may at exit. Built with ThreadSanitizer: a registry destroyed under the
// reader is a race, and the sanitizer fails the run.
#include "settings/hotkeyregistry.h"

#include <atomic>
#include <cstdio>
#include <thread>

class GlobalHotKey
{
    int unused = 0;
};

int main()
{
    static GlobalHotKey hotkey;
    for (int i = 0; i < 16; ++i)
        HotkeyRegistry::claim(QKeySequence(QStringLiteral("Ctrl+Alt+%1").arg(i % 10)), &hotkey);

    static std::atomic<long> reads{0};
    static const QKeySequence probe(QStringLiteral("Ctrl+Alt+1"));
    std::thread reader([] {
        for (;;) {
            const QList<QKeySequence> copy = HotkeyRegistry::registeredShortcuts();
            if (copy.isEmpty())
                std::fprintf(stderr, "registry read empty\n");
            HotkeyRegistry::holder(probe);
            reads.fetch_add(1);
        }
    });
    reader.detach();
    while (reads.load() < 1000)
        std::this_thread::yield();
    // Static destruction runs now, with the reader still going.
    return 0;
}
