#include "settings/hotkeyregistry.h"

#include <map>
#include <mutex>

namespace {

struct Registry
{
    std::mutex lock;
    std::map<QKeySequence, GlobalHotKey *> map;
};

// Never destroyed: the input hook's thread may still read it while the process exits.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

} // namespace

QList<QKeySequence> HotkeyRegistry::registeredShortcuts()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    QList<QKeySequence> keys;
    keys.reserve(int(r.map.size()));
    for (const auto &entry : r.map)
        keys.append(entry.first);
    return keys;
}

GlobalHotKey *HotkeyRegistry::holder(const QKeySequence &sequence)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.map.find(sequence);
    return it == r.map.end() ? nullptr : it->second;
}

void HotkeyRegistry::claim(const QKeySequence &sequence, GlobalHotKey *hotkey)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.map[sequence] = hotkey;
}

void HotkeyRegistry::release(const QKeySequence &sequence)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.map.erase(sequence);
}
