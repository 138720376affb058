// Unpacks the recent-capture shape (a list of a registered record and a picture)
// whose second record is followed by a list with a forged count, and prints
// "invalid" or "valid" and the growth of the peak resident size in KiB. The
// address space is capped first, so a reservation the bytes cannot justify fails
// even when it would never be touched.
#include "app/variantpacking.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QtEndian>

#include <cstdio>
#include <sys/resource.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PROBE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PROBE_SANITIZED 1
#endif

struct ProbeRecord
{
    QString name;
    QString software;
    QDateTime when;
};
Q_DECLARE_METATYPE(ProbeRecord)
QDataStream &operator<<(QDataStream &s, const ProbeRecord &r)
{
    return s << r.name << r.software << r.when;
}
QDataStream &operator>>(QDataStream &s, ProbeRecord &r)
{
    return s >> r.name >> r.software >> r.when;
}

namespace {
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long virtualKiB()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    if (f) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * 4;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<ProbeRecord>("ProbeRecord");
    qRegisterMetaTypeStreamOperators<ProbeRecord>("ProbeRecord");

    const ProbeRecord record{QStringLiteral("shot.png"), QStringLiteral("Tavo"),
                             QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)};
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        out << quint32(QMetaType::QVariantList) << quint8(0) << quint32(4);
        out << QVariant::fromValue(record) << QVariant(QByteArray("picture"));
        out << QVariant::fromValue(record);
        out << quint32(QMetaType::QVariantList) << quint8(0) << (quint32(1) << 28);
    }
    plain.append(QByteArray(64, '\0'));

#ifndef PROBE_SANITIZED
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max = rlim_t(virtualKiB() + 256 * 1024) * 1024;
    setrlimit(RLIMIT_AS, &cap);
#endif
    const long before = peakKiB();
    const int seed = 0x5b13e7d9;
    const QVariant back = unpackVariant(QVariant(xorScramble(plain, seed)), seed);
    std::printf("%s %ld\n", back.isValid() ? "valid" : "invalid", peakKiB() - before);
    return 0;
}
