#include "model/authitems.h"

#include "model/jsonread.h"

#include <QVariantMap>

namespace {
const QString kOwner = QStringLiteral("isOwner");
const QString kCoder = QStringLiteral("isCoder");
} // namespace

void AuthItems::reset()
{
    m_owner = false;
    m_coder = false;
}

void AuthItems::fromJson(const QJsonObject &obj)
{
    reset();
    m_owner = JsonRead::boolAt(obj, QLatin1String("owner"));
    m_coder = JsonRead::boolAt(obj, QLatin1String("coder"));
}

void AuthItems::fromVariantMap(const QVariant &v)
{
    if (!v.isValid())
        return;
    reset();
    const QVariantMap m = v.toMap();
    m_owner = m.value(kOwner).toBool();
    m_coder = m.value(kCoder).toBool();
}

QVariant AuthItems::toVariantMap() const
{
    QVariantMap m;
    m.insert(kOwner, m_owner);
    m.insert(kCoder, m_coder);
    return m;
}
