#include "app/seeds.h"

#include "app/appconfig.h"

#include <QMutex>

#include <limits>

namespace {

struct Values
{
    int runtimeDb;
    int cache;
    int outbox;
    int accessToken;
};

QBasicMutex s_mutex;
bool s_loaded = false;
Values s_values;

bool isHexDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        const char l = c.toLatin1();
        if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || (l >= 'A' && l <= 'F')))
            return false;
    }
    return true;
}

// A seed is a 32-bit word: signed and unsigned spellings both count. Only decimal
// and 0x hex: a leading zero is not octal.
int seedValue(const char *key, int builtIn)
{
    const QString text = AppConfig::value(QLatin1String(key)).toString().trimmed();
    bool ok = false;
    qint64 v = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        const quint64 u = isHexDigits(digits) ? digits.toULongLong(&ok, 16) : 0;
        ok = ok && u <= std::numeric_limits<quint32>::max();
        v = qint64(u);
    } else {
        v = text.toLongLong(&ok, 10);
    }
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
        return builtIn;
    return int(quint32(v));
}

Values values()
{
    QMutexLocker lock(&s_mutex);
    if (!s_loaded) {
        s_values = {seedValue("runtime_seed", 0x2f6a91c3), seedValue("cache_seed", 0x5b13e7d9),
                    seedValue("outbox_seed", 0x1c8d4a67), seedValue("token_seed", 0x73e25f0b)};
        s_loaded = true;
    }
    return s_values;
}

} // namespace

namespace Seeds {

int runtimeDb()
{
    return values().runtimeDb;
}
int cache()
{
    return values().cache;
}
int outbox()
{
    return values().outbox;
}
int accessToken()
{
    return values().accessToken;
}

void reload()
{
    QMutexLocker lock(&s_mutex);
    s_loaded = false;
}

} // namespace Seeds
