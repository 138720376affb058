#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QVector>

#include <initializer_list>

// A fixed set of keys read from many objects of one shape. Walking an object
// once costs far less than a lookup per key: each lookup is a binary search
// comparing UTF-8 keys, and a reply of thousands of tickets did tens of
// lookups per ticket.
class JsonFields
{
public:
    // A field's number is its position in `keys`; keys must be distinct.
    JsonFields(std::initializer_list<QLatin1String> keys);

    int count() const { return m_sorted.size(); }

    // Calls fn(field, value) once for each key of `obj` in the set, in the
    // object's key order. Keys outside the set are passed over.
    template <typename Fn> void visit(const QJsonObject &obj, Fn &&fn) const
    {
        int next = 0;
        for (auto it = obj.constBegin(), end = obj.constEnd(); it != end; ++it) {
            const int pos = find(it.key(), next);
            if (pos < 0)
                continue;
            next = pos + 1;
            fn(m_field.at(pos), it.value());
        }
    }

private:
    // Sorted position of `key`, or -1. An object's keys come sorted, so the
    // search starts at `from` and usually ends there; any other order still
    // finds every key.
    int find(const QString &key, int from) const;

    QVector<QLatin1String> m_sorted;
    QVector<int> m_field;
};
