#include "model/jsonfields.h"

#include <algorithm>
#include <numeric>

namespace {
// Code-unit order, as QString::compare has it, without a call per character run:
// keys are short and most comparisons end at the first few characters.
int compareKey(QLatin1String a, const QString &b)
{
    const int n = std::min(a.size(), b.size());
    const uchar *pa = reinterpret_cast<const uchar *>(a.data());
    const QChar *pb = b.constData();
    for (int i = 0; i < n; ++i) {
        const int d = int(pa[i]) - int(pb[i].unicode());
        if (d != 0)
            return d;
    }
    return a.size() - b.size();
}
} // namespace

JsonFields::JsonFields(std::initializer_list<QLatin1String> keys)
{
    const QVector<QLatin1String> given(keys);
    QVector<int> order(given.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&given](int a, int b) { return given.at(a) < given.at(b); });
    m_sorted.reserve(order.size());
    m_field.reserve(order.size());
    for (int field : qAsConst(order)) {
        Q_ASSERT(m_sorted.isEmpty() || m_sorted.constLast() != given.at(field));
        m_sorted.append(given.at(field));
        m_field.append(field);
    }
}

int JsonFields::find(const QString &key, int from) const
{
    const int n = m_sorted.size();
    int i = from;
    // Forward from the last match: the common case is a hit within a step or two.
    for (; i < n; ++i) {
        const int c = compareKey(m_sorted.at(i), key);
        if (c == 0)
            return i;
        if (c > 0)
            break;
    }
    // Not ahead: either unknown or the object is not in sorted order.
    const auto begin = m_sorted.constBegin();
    const auto endBefore = begin + std::min(from, n);
    const auto it = std::lower_bound(begin, endBefore, key, [](QLatin1String a, const QString &b) {
        return compareKey(a, b) < 0;
    });
    if (it != endBefore && compareKey(*it, key) == 0)
        return int(it - begin);
    return -1;
}
