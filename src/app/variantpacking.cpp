#include "app/variantpacking.h"

#include "app/picturelimits.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QLoggingCategory>
#include <QHash>
#include <QMetaType>
#include <QMutex>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QVector>
#include <QtEndian>

#include <cstring>
#include <limits>

Q_LOGGING_CATEGORY(lcPacking, "tavo.packing")

namespace {

// Deflate gives back at most 1032 bytes per stored byte; a pixel takes at least one
// bit before it is widened to 32.
constexpr quint64 pixelsPerPngByte = 1032 * 8;

const uchar pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The length of the PNG file at `p` (signature to IEND), or 0 when it is cut short
// or its picture is larger than its bytes can justify.
quint64 pngExtent(const uchar *p, quint64 left)
{
    if (left < 8 || memcmp(p, pngSignature, 8) != 0)
        return 0;
    quint64 at = 8;
    bool first = true;
    quint64 w = 0, h = 0;
    for (;;) {
        if (left - at < 8)
            return 0;
        const quint64 length = qFromBigEndian<quint32>(p + at);
        const uchar *type = p + at + 4;
        if (first) {
            if (memcmp(type, "IHDR", 4) != 0 || length < 8 || left - at < 16)
                return 0;
            w = qFromBigEndian<quint32>(p + at + 8);
            h = qFromBigEndian<quint32>(p + at + 12);
            if (w == 0 || h == 0 || w > 32767 || h > 32767 || w * h > PictureLimits::maxPixels)
                return 0;
            first = false;
        }
        if (left - at - 8 < length + 4)
            return 0;
        at += 8 + length + 4;
        if (memcmp(type, "IEND", 4) == 0)
            return w * h <= at * pixelsPerPngByte ? at : 0;
    }
}

// A point on the real stack just below the caller, also where locals live elsewhere
// (a sanitizer's fake stack).
__attribute__((noinline)) const char *stackHere()
{
    return static_cast<const char *>(__builtin_frame_address(0));
}

// Qt's readers trust the element counts they read: a list count reserves room for
// that many elements before the first is read. This device hands Qt's readers the
// stored bytes and keeps every count within the bytes that follow it. A 32-bit word
// read on its own that is larger than the bytes after it, yet small enough to be
// taken as a count (below 2^31), is a suspect: it cannot be the count of a value
// that fits. A suspect is handed over with the top bit set, which every reader
// takes as a count it cannot reserve (a negative size) and cannot fill, unless it
// is trusted: it sits where a suspect of an earlier, successful read sat, and every
// suspect before it was trusted too (the reader took the same path up to it, and
// there the marked word did not fail the read, so it was no count).
//
// Qt's variant reader recurses into nested variants without limit; the reads of a
// value fail once they come from further down the stack than `stackLimit` bytes.
class BoundedDevice : public QIODevice
{
public:
    BoundedDevice(const QByteArray &bytes, qint64 start, const QVector<qint64> &trusted,
                  const char *stackTop, qint64 stackLimit)
        : m_p(reinterpret_cast<const uchar *>(bytes.constData())), m_size(bytes.size()),
          m_trusted(trusted), m_stackTop(stackTop), m_stackLimit(stackLimit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        seek(start);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // Where the suspects of this read sat, in order.
    const QVector<qint64> &suspects() const { return m_suspects; }
    bool marked() const { return m_marked; }
    bool tooDeep() const { return m_tooDeep; }
    // The deepest stack the reads came from, in bytes below `stackTop`.
    qint64 deepest() const { return m_deepest; }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        const qint64 depth = m_stackTop - stackHere();
        m_deepest = qMax(m_deepest, depth);
        if (depth > m_stackLimit) {
            m_tooDeep = true;
            return -1;
        }
        const qint64 at = pos();
        const qint64 n = copy(data, at, maxlen);
        if (n == 4) {
            const quint32 v = qFromBigEndian<quint32>(m_p + at);
            if (v < 0x80000000u && qint64(v) > m_size - at - 4 && !isUserTypeHead(at)) {
                const int k = m_suspects.size();
                m_suspects.append(at);
                m_onTrustedPath = m_onTrustedPath && k < m_trusted.size() && m_trusted[k] == at;
                if (!m_onTrustedPath) {
                    m_marked = true;
                    qToBigEndian<quint32>(v | 0x80000000u, data);
                }
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The word at `at` is the head of a variant of a registered user type: the number
    // QMetaType::User, the null flag and the type's name. Taken as a count it could
    // reserve no more than that small number of elements.
    bool isUserTypeHead(qint64 at) const
    {
        if (qFromBigEndian<quint32>(m_p + at) != quint32(QMetaType::User) || m_size - at < 9 ||
            m_p[at + 4] > 1)
            return false;
        const qint64 length = qFromBigEndian<quint32>(m_p + at + 5);
        const char *name = reinterpret_cast<const char *>(m_p + at + 9);
        return length >= 2 && length <= m_size - at - 9 && name[length - 1] == '\0' &&
               QMetaType::type(name) >= QMetaType::User;
    }

    qint64 copy(char *data, qint64 at, qint64 maxlen)
    {
        const qint64 n = qMax<qint64>(0, qMin(maxlen, m_size - at));
        memcpy(data, m_p + at, size_t(n));
        return n;
    }

    const uchar *m_p;
    const qint64 m_size;
    const QVector<qint64> m_trusted;
    const char *m_stackTop;
    const qint64 m_stackLimit;
    QVector<qint64> m_suspects;
    bool m_onTrustedPath = true;
    bool m_marked = false;
    bool m_tooDeep = false;
    qint64 m_deepest = 0;
};

// A user type that holds a variant, the way stored records nest values; its reading
// measures one level of nesting through a user type.
struct NestProbe
{
    QVariant value;
};

QDataStream &operator<<(QDataStream &s, const NestProbe &p)
{
    return s << p.value;
}

QDataStream &operator>>(QDataStream &s, NestProbe &p)
{
    return s >> p.value;
}

constexpr int maxDepth = 64;

// The id Qt's variant reader meets in a user type's reader while `userTypeNestsVariant`
// tests it; its own reader only notes that it ran.
thread_local bool t_nestMarkerRead = false;
struct NestMarkerA
{
};
struct NestMarkerB
{
};
struct NestMarkerC
{
};
QDataStream &operator<<(QDataStream &s, const NestMarkerA &)
{
    return s;
}
QDataStream &operator<<(QDataStream &s, const NestMarkerB &)
{
    return s;
}
QDataStream &operator<<(QDataStream &s, const NestMarkerC &)
{
    return s;
}
QDataStream &operator>>(QDataStream &s, NestMarkerA &)
{
    t_nestMarkerRead = true;
    s.setStatus(QDataStream::ReadCorruptData);
    return s;
}
QDataStream &operator>>(QDataStream &s, NestMarkerB &)
{
    t_nestMarkerRead = true;
    s.setStatus(QDataStream::ReadCorruptData);
    return s;
}
QDataStream &operator>>(QDataStream &s, NestMarkerC &)
{
    t_nestMarkerRead = true;
    s.setStatus(QDataStream::ReadCorruptData);
    return s;
}

// An even id of a registered type whose reader notes that it ran: every 32-bit word
// handed to a user type's reader under test is this id, so a variant read there
// creates the marker, and a string length of it is a whole number of characters. Not
// the first user type's id, which Qt's reader takes as the head of a named type.
int nestMarkerId()
{
    static const int id = [] {
        const int ids[] = {
            qRegisterMetaType<NestMarkerA>("VariantPackingNestMarkerA"),
            qRegisterMetaType<NestMarkerB>("VariantPackingNestMarkerB"),
            qRegisterMetaType<NestMarkerC>("VariantPackingNestMarkerC"),
        };
        qRegisterMetaTypeStreamOperators<NestMarkerA>("VariantPackingNestMarkerA");
        qRegisterMetaTypeStreamOperators<NestMarkerB>("VariantPackingNestMarkerB");
        qRegisterMetaTypeStreamOperators<NestMarkerC>("VariantPackingNestMarkerC");
        for (int candidate : ids) {
            if (candidate % 2 == 0 && candidate != QMetaType::User)
                return candidate;
        }
        return ids[2];
    }();
    return id;
}

// Feeds a reader the marker id for every 32-bit word and zeros for everything else,
// up to a bounded number of bytes and a bounded stack.
class MarkerDevice : public QIODevice
{
public:
    MarkerDevice(const char *stackTop, qint64 stackLimit)
        : m_word(qToBigEndian<quint32>(quint32(nestMarkerId()))), m_stackTop(stackTop),
          m_stackLimit(stackLimit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return maxBytes; }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        if (m_stackTop - stackHere() > m_stackLimit)
            return -1;
        const qint64 n = qMin(maxlen, maxBytes - pos());
        if (n <= 0)
            return -1;
        if (n == 4)
            memcpy(data, &m_word, 4);
        else
            memset(data, 0, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 maxBytes = 256 * 1024;
    const quint32 m_word;
    const char *m_stackTop;
    const qint64 m_stackLimit;
};
// One level of a user type costs a little more stack deeper down than the probe's first
// one, and a user type's own reader may keep more on the stack than the probe's.
constexpr int levelHeadroom = 2;

// The stack one level of variant nesting takes inside Qt's reader, measured once
// on this build: the deepest read of a list in a list, less that of a list, and the
// same for the probe user type; the larger of the two, with headroom.
qint64 stackPerNesting()
{
    static const qint64 perLevel = [] {
        const int probe = qRegisterMetaType<NestProbe>("VariantPackingNestProbe");
        qRegisterMetaTypeStreamOperators<NestProbe>("VariantPackingNestProbe");
        auto held = [probe](const QVariant &value) {
            const NestProbe p{value};
            return QVariant(probe, &p);
        };
        auto deepest = [](const QVariant &value) {
            QByteArray bytes;
            {
                QDataStream out(&bytes, QIODevice::WriteOnly);
                out << value;
            }
            // A user type's number is larger than the bytes after it: read again with
            // the words taken for counts trusted.
            QVector<qint64> trusted;
            for (;;) {
                BoundedDevice device(bytes, 0, trusted, stackHere(),
                                     std::numeric_limits<qint64>::max());
                QDataStream in(&device);
                QVariant v;
                in >> v;
                if (!device.marked() || device.suspects() == trusted)
                    return device.deepest();
                trusted = device.suspects();
            }
        };
        const QVariant one = QVariantList{1};
        const qint64 listStep = deepest(QVariantList{one}) - deepest(one);
        const QVariant once = held(1);
        const qint64 userStep = deepest(held(once)) - deepest(once);
        return qBound<qint64>(64, qMax(listStep, userStep) * levelHeadroom, 8192);
    }();
    return perLevel;
}

// Whether the reader of a registered user type reads a variant: the walk cannot
// bound what such a variant holds, nor keep its type id in the range Qt's reader
// handles. Tested once per type, on a stream that makes any variant read there
// create the marker type; the check's own measuring type holds a variant too.
bool userTypeNestsVariant(int type)
{
    static QMutex mutex;
    static QHash<int, bool> known;
    {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(type);
        if (it != known.constEnd())
            return it.value();
    }
    const qint64 stackLimit = stackPerNesting() * (maxDepth + 2);
    const int probe = QMetaType::type("VariantPackingNestProbe");
    bool nests = type == probe || type == nestMarkerId();
    if (!nests) {
        MarkerDevice device(stackHere(), stackLimit);
        QDataStream in(&device);
        QVariant v(type, nullptr);
        const bool before = t_nestMarkerRead;
        t_nestMarkerRead = false;
        QMetaType::load(in, type, v.data());
        nests = t_nestMarkerRead;
        t_nestMarkerRead = before;
    }
    QMutexLocker lock(&mutex);
    known.insert(type, nests);
    return nests;
}

// QDataStream's own variant reader also recurses without limit into nested lists
// and maps. So the variant layer (type, null flag, type name) and the lists and
// maps of variants are walked here, with their counts and depth bounded; every
// other value is read by Qt's own reader through a BoundedDevice, which tells
// where it ends. A value is handed to QDataStream only when the whole walk fits.
class StreamCheck
{
public:
    explicit StreamCheck(const QByteArray &bytes) : m_bytes(bytes) {}

    bool variant(int depth = 0)
    {
        if (depth > maxDepth)
            return false;
        if (depth == 0 && left() == 0)
            return true; // nothing stored: QDataStream reads an invalid variant
        quint32 type = 0;
        if (!u32(type) || !skip(1))
            return false;
        if (type == QVariant::UserType) {
            QVariant name;
            if (!leaf(QMetaType::QByteArray, &name))
                return false;
            const QByteArray n = name.toByteArray();
            if (n.isEmpty() || !n.endsWith('\0'))
                return false;
            type = quint32(QMetaType::type(n.constData()));
            if (type == QMetaType::UnknownType || type < QMetaType::User)
                return false;
        }
        return value(int(type), depth);
    }

private:
    // Re-reads of a value cost at most this many times its size.
    static constexpr qint64 maxWorkPerByte = 8;

    qint64 left() const { return m_bytes.size() - m_at; }
    bool skip(qint64 n)
    {
        if (n > left())
            return false;
        m_at += n;
        return true;
    }
    bool u32(quint32 &v)
    {
        if (left() < 4)
            return false;
        v = qFromBigEndian<quint32>(m_bytes.constData() + m_at);
        return skip(4);
    }
    // A count of elements that each take at least `minSize` bytes.
    bool count(quint32 &n, quint32 minSize)
    {
        return u32(n) && quint64(n) * minSize <= quint64(left());
    }

    bool value(int type, int depth);
    bool leaf(int type, QVariant *out = nullptr);

    const QByteArray &m_bytes;
    qint64 m_at = 0;
};

bool StreamCheck::value(int type, int depth)
{
    quint32 n = 0;
    switch (type) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QVariant:
        return variant(depth + 1);
    case QMetaType::QVariantList:
        if (!count(n, 5))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!variant(depth + 1))
                return false;
        }
        return true;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        if (!count(n, 9))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!leaf(QMetaType::QString) || !variant(depth + 1))
                return false;
        }
        return true;
    // Lists of small items are walked item by item: each one holds few words that
    // could be taken for counts, so each needs few reads.
    case QMetaType::QStringList:
    case QMetaType::QByteArrayList:
        if (!count(n, 4))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!leaf(type == QMetaType::QStringList ? QMetaType::QString : QMetaType::QByteArray))
                return false;
        }
        return true;
    // A count of bits, so larger than the bytes that hold them.
    // A marker, then a PNG file whose picture its bytes must justify.
    case QMetaType::QPixmap:
    case QMetaType::QImage:
    case QMetaType::QBitmap: {
        if (!u32(n))
            return false;
        if (n == 0)
            return true;
        const quint64 extent =
            pngExtent(reinterpret_cast<const uchar *>(m_bytes.constData()) + m_at, quint64(left()));
        return extent > 0 && skip(qint64(extent));
    }
    case QMetaType::QBitArray:
        return u32(n) && skip((qint64(n) + 7) / 8);
    // Points of two 32-bit or two 64-bit numbers. The reader of the second adds a
    // point per count even after the stream has failed.
    case QMetaType::QPolygon:
        return count(n, 8) && skip(qint64(n) * 8);
    case QMetaType::QPolygonF:
        return count(n, 16) && skip(qint64(n) * 16);
    // Readers that parse a nested buffer of their own, out of this file's reach:
    // its counts (a region's rectangles, CBOR lengths) and nesting are not bounded.
    // An easing curve reads a function address from the bytes. The others decode
    // pictures (textures, icons, cursors) that are checked only at the top.
    case QMetaType::QEasingCurve:
    case QMetaType::QBrush:
    case QMetaType::QPen:
    case QMetaType::QPalette:
    case QMetaType::QIcon:
    case QMetaType::QCursor:
    case QMetaType::QRegion:
    case QMetaType::QTextFormat:
    case QMetaType::QCborValue:
    case QMetaType::QCborArray:
    case QMetaType::QCborMap:
        return false;
    default:
        // Ids Qt's variant reader handles: a built-in type or a registered user type
        // whose reader holds no variant.
        if (type < 0 || !QMetaType::isRegistered(type))
            return false;
        if (type >= QMetaType::User && userTypeNestsVariant(type))
            return false;
        return leaf(type);
    }
}

// Reads one value of `type` with Qt's reader and moves past it. Nested variants
// inside it may go as deep as the walk allows for lists and maps.
bool StreamCheck::leaf(int type, QVariant *out)
{
    const char *top = stackHere();
    const qint64 stackLimit = stackPerNesting() * (maxDepth + 2);
    QVector<qint64> trusted;
    qint64 work = 0;
    qint64 budget = -1;
    for (;;) {
        BoundedDevice device(m_bytes, m_at, trusted, top, stackLimit);
        QDataStream in(&device);
        // Within a transaction a failed stream reads nothing more: a count read after
        // a failure is 0.
        in.startTransaction();
        QVariant v(type, nullptr);
        if (!QMetaType::load(in, type, v.data()) || in.status() != QDataStream::Ok ||
            device.tooDeep())
            return false;
        // Each pass trusts at least one suspect more; all passes together read at
        // most a few times the value's bytes.
        const qint64 read = device.pos() - m_at;
        if (budget < 0)
            budget = maxWorkPerByte * qMax<qint64>(read, 64);
        work += read;
        if (device.marked()) {
            if (work > budget)
                return false;
            trusted = device.suspects();
            continue;
        }
        // A date-time in a zone this system does not know cannot be written again.
        if (type == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            if (dt.timeSpec() == Qt::TimeZone && !dt.timeZone().isValid())
                return false;
        }
        // A key sequence cut short reads without an error: only the whole one fits.
        if (type == QMetaType::QKeySequence) {
            QByteArray again;
            QDataStream outStream(&again, QIODevice::WriteOnly);
            QMetaType::save(outStream, type, v.constData());
            if (again != m_bytes.mid(int(m_at), int(device.pos() - m_at)))
                return false;
        }
        m_at = device.pos();
        if (out)
            *out = v;
        return true;
    }
}

} // namespace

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
    if (!StreamCheck(plain).variant()) {
        qCWarning(lcPacking) << "unpackVariant: damaged stored value of" << plain.size() << "bytes";
        return QVariant();
    }
    QDataStream in(plain);
    QVariant value;
    in >> value;
    if (in.status() != QDataStream::Ok)
        return QVariant();
    return value;
}
