#include "app/variantpacking.h"

#include <QDataStream>
#include <QRandomGenerator>

QByteArray xorScramble(const QByteArray &data, int seed)
{
    QByteArray out(data);
    if (out.isEmpty())
        return out;
    QRandomGenerator gen(static_cast<quint32>(seed));
    char *p = out.data();
    for (int i = 0, n = out.size(); i < n; ++i)
        p[i] = static_cast<char>(p[i] ^ static_cast<char>(gen.generate() >> 24));
    return out;
}

QVariant packVariant(const QVariant &value, int seed)
{
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        out << value;
    }
    return QVariant(xorScramble(plain, seed));
}

QVariant unpackVariant(const QVariant &packed, int seed)
{
    const QByteArray plain = xorScramble(packed.toByteArray(), seed);
    QDataStream in(plain);
    QVariant value;
    in >> value;
    return value;
}
