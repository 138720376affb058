#include "app/seeds.h"

#include "app/appconfig.h"

#include <limits>

namespace {
// A seed is a 32-bit word: signed and unsigned spellings (decimal or 0x hex) both count.
int seedValue(const char *key, int builtIn)
{
    bool ok = false;
    const qint64 v = AppConfig::value(QLatin1String(key)).toString().trimmed().toLongLong(&ok, 0);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
        return builtIn;
    return int(quint32(v));
}
} // namespace

namespace Seeds {

int runtimeDb()
{
    return seedValue("runtime_seed", 0x2f6a91c3);
}
int cache()
{
    return seedValue("cache_seed", 0x5b13e7d9);
}
int outbox()
{
    return seedValue("outbox_seed", 0x1c8d4a67);
}
int accessToken()
{
    return seedValue("token_seed", 0x73e25f0b);
}

} // namespace Seeds
