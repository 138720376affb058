#pragma once

#include <QJsonObject>
#include <QVariant>

// The signed-in user's rights in the current company.
class AuthItems
{
public:
    AuthItems() { reset(); }

    void reset();
    bool isOwner() const { return m_owner; }
    bool isCoder() const { return m_coder; }

    void fromJson(const QJsonObject &obj);
    // An invalid value keeps the flags; otherwise they are read from a cleared record.
    void fromVariantMap(const QVariant &v);
    QVariant toVariantMap() const;

    bool operator==(const AuthItems &o) const
    {
        return m_owner == o.m_owner && m_coder == o.m_coder;
    }
    bool operator!=(const AuthItems &o) const { return !(*this == o); }

private:
    bool m_owner = false;
    bool m_coder = false;
};
