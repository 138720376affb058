#include "app/variantpacking.h"

#include <QDataStream>
#include <QLoggingCategory>
#include <QMetaType>
#include <QRandomGenerator>
#include <QtEndian>

Q_LOGGING_CATEGORY(lcPacking, "tavo.packing")

namespace {

// QDataStream trusts the element counts it reads: a list count of 0x7fffffff makes
// it reserve 16 GiB before reading one element, and deep nesting recurses without
// limit. So the plain bytes are walked first, without allocating, and a value is
// handed to QDataStream only when every count and size fits the bytes that follow.
class StreamCheck
{
public:
    enum Result
    {
        Fits,
        Damaged,
        Opaque
    };

    explicit StreamCheck(const QByteArray &bytes)
        : m_p(reinterpret_cast<const uchar *>(bytes.constData())), m_left(bytes.size())
    {
    }

    Result variant(int depth = 0)
    {
        if (depth > maxDepth)
            return Damaged;
        quint32 type = 0;
        if (depth == 0 && m_left == 0)
            return Fits; // nothing stored: QDataStream reads an invalid variant
        if (!u32(type) || !skip(1))
            return Damaged;
        if (type == QVariant::UserType) {
            // The name may be that of a built-in type, whose reader trusts its counts.
            const int named = userTypeName();
            if (named == QMetaType::UnknownType)
                return Damaged;
            return named < QMetaType::User ? value(quint32(named), depth) : Opaque;
        }
        if (type >= QMetaType::User)
            return QMetaType::isRegistered(int(type)) ? Opaque : Damaged;
        return value(type, depth);
    }

private:
    static constexpr int maxDepth = 64;
    static constexpr quint64 maxImagePixels = quint64(1) << 26;

    bool skip(quint64 n)
    {
        if (n > m_left)
            return false;
        m_p += n;
        m_left -= n;
        return true;
    }
    bool u32(quint32 &v)
    {
        if (m_left < 4)
            return false;
        v = qFromBigEndian<quint32>(m_p);
        return skip(4);
    }
    bool u8(quint8 &v)
    {
        if (m_left < 1)
            return false;
        v = *m_p;
        return skip(1);
    }
    // QString and QByteArray: 0xffffffff for null, else the byte count.
    bool string()
    {
        quint32 n = 0;
        if (!u32(n))
            return false;
        return n == 0xffffffffu || ((n % 2) == 0 && skip(n));
    }
    bool bytes()
    {
        quint32 n = 0;
        if (!u32(n))
            return false;
        return n == 0xffffffffu || skip(n);
    }
    // A count of elements that each take at least `minSize` bytes.
    bool count(quint32 &n, quint32 minSize) { return u32(n) && quint64(n) * minSize <= m_left; }
    Result all(quint32 n, Result (StreamCheck::*element)(int), int depth)
    {
        for (quint32 i = 0; i < n; ++i) {
            const Result r = (this->*element)(depth);
            if (r != Fits)
                return r;
        }
        return Fits;
    }
    Result stringElement(int) { return string() ? Fits : Damaged; }
    Result bytesElement(int) { return bytes() ? Fits : Damaged; }
    Result mapElement(int depth) { return string() ? variant(depth + 1) : Damaged; }
    Result listElement(int depth) { return variant(depth + 1); }

    // The type id of the stored name, or UnknownType. A type the program registered
    // has stream operators of its own; what they read cannot be checked here.
    int userTypeName()
    {
        quint32 n = 0;
        if (!u32(n) || n == 0xffffffffu || n == 0 || n > m_left)
            return QMetaType::UnknownType;
        const QByteArray name(reinterpret_cast<const char *>(m_p), int(n));
        skip(n);
        if (!name.endsWith('\0'))
            return QMetaType::UnknownType;
        return QMetaType::type(name.constData());
    }

    Result value(quint32 type, int depth);
    bool dateTime();
    bool png();

    const uchar *m_p;
    quint64 m_left;
};

StreamCheck::Result StreamCheck::value(quint32 type, int depth)
{
    auto fixed = [this](quint64 n) { return skip(n) ? Fits : Damaged; };
    quint32 n = 0;
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return Fits;
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return fixed(1);
    case QMetaType::QChar:
    case QMetaType::Short:
    case QMetaType::UShort:
        return fixed(2);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::QTime:
        return fixed(4);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float: // written in double precision
    case QMetaType::QDate:
    case QMetaType::QSize:
    case QMetaType::QPoint:
        return fixed(8);
    case QMetaType::QColor:
        return fixed(11);
    case QMetaType::QRect:
    case QMetaType::QLine:
    case QMetaType::QSizeF:
    case QMetaType::QPointF:
    case QMetaType::QUuid:
        return fixed(16);
    case QMetaType::QRectF:
    case QMetaType::QLineF:
        return fixed(32);
    case QMetaType::QString:
    case QMetaType::QLocale:
        return string() ? Fits : Damaged;
    case QMetaType::QRegularExpression:
        return string() && skip(4) ? Fits : Damaged;
    case QMetaType::QByteArray:
    case QMetaType::QUrl:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
        return bytes() ? Fits : Damaged;
    case QMetaType::QBitArray:
        return u32(n) && skip((quint64(n) + 7) / 8) ? Fits : Damaged;
    case QMetaType::QDateTime:
        return dateTime() ? Fits : Damaged;
    case QMetaType::QVariantList:
        return count(n, 5) ? all(n, &StreamCheck::listElement, depth) : Damaged;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return count(n, 9) ? all(n, &StreamCheck::mapElement, depth) : Damaged;
    case QMetaType::QStringList:
        return count(n, 4) ? all(n, &StreamCheck::stringElement, depth) : Damaged;
    case QMetaType::QByteArrayList:
        return count(n, 4) ? all(n, &StreamCheck::bytesElement, depth) : Damaged;
    case QMetaType::QVariant:
        return variant(depth + 1);
    case QMetaType::QPixmap:
    case QMetaType::QImage:
    case QMetaType::QBitmap:
        return png() ? Fits : Damaged;
    default:
        // Not a type this program stores; its reader is not known to be bounded.
        return Damaged;
    }
}

bool StreamCheck::dateTime()
{
    quint8 spec = 0;
    if (!skip(8 + 4) || !u8(spec))
        return false;
    switch (spec) {
    case Qt::LocalTime:
    case Qt::UTC:
        return true;
    case Qt::OffsetFromUTC:
        return skip(4);
    case Qt::TimeZone: {
        // The zone id; a custom offset zone follows it with its own fields.
        const uchar *idStart = m_p + 4;
        quint32 idSize = 0;
        if (m_left < 4)
            return false;
        idSize = qFromBigEndian<quint32>(m_p);
        if (!string())
            return false;
        static const QByteArray custom = [] {
            QByteArray b;
            for (char c : QByteArrayLiteral("OffsetFromUtc"))
                b.append('\0').append(c);
            return b;
        }();
        const bool isCustom =
            idSize == quint32(custom.size()) && memcmp(idStart, custom.constData(), idSize) == 0;
        if (!isCustom)
            return true;
        return string() && skip(4) && string() && string() && skip(4) && string();
    }
    default:
        return false;
    }
}

// A marker, then a PNG file: its chunks up to IEND, with a bounded picture size.
bool StreamCheck::png()
{
    quint32 marker = 0;
    if (!u32(marker))
        return false;
    if (marker == 0)
        return true;
    static const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (m_left < 8 || memcmp(m_p, signature, 8) != 0)
        return false;
    skip(8);
    bool first = true;
    for (;;) {
        quint32 length = 0;
        if (!u32(length) || m_left < 4)
            return false;
        const QByteArray type(reinterpret_cast<const char *>(m_p), 4);
        skip(4);
        if (first) {
            if (type != "IHDR" || length < 8 || m_left < 8)
                return false;
            const quint64 w = qFromBigEndian<quint32>(m_p);
            const quint64 h = qFromBigEndian<quint32>(m_p + 4);
            if (w == 0 || h == 0 || w > 32767 || h > 32767 || w * h > maxImagePixels)
                return false;
            first = false;
        }
        if (!skip(quint64(length) + 4))
            return false;
        if (type == "IEND")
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
    if (StreamCheck(plain).variant() == StreamCheck::Damaged) {
        qCWarning(lcPacking) << "unpackVariant: damaged stored value of" << plain.size() << "bytes";
        return QVariant();
    }
    QDataStream in(plain);
    QVariant value;
    in >> value;
    // A registered type's own reader that ran short leaves a half-filled value.
    if (in.status() != QDataStream::Ok)
        return QVariant();
    return value;
}
