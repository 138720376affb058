#include "app/seeds.h"

#include "app/appconfig.h"

namespace {
int seedValue(const char *key, int builtIn)
{
    bool ok = false;
    const int v = AppConfig::value(QLatin1String(key)).toString().toInt(&ok, 0);
    return ok ? v : builtIn;
}
} // namespace

namespace Seeds {

int runtimeDb() { return seedValue("runtime_seed", 0x2f6a91c3); }
int cache() { return seedValue("cache_seed", 0x5b13e7d9); }
int outbox() { return seedValue("outbox_seed", 0x1c8d4a67); }
int accessToken() { return seedValue("token_seed", 0x73e25f0b); }

} // namespace Seeds
