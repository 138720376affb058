#include "app/seeds.h"
#include "app/variantpacking.h"
#include "testhome.h"

#include "processrunner.h"

#include <QBrush>
#include <QBuffer>
#include <QDataStream>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegion>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>
#include "testmain.h"

#include <random>

namespace {
const int seedA = 0x2f6a91c3;
const int seedB = 0x5b13e7d9;

QByteArray plainOf(const QVariant &v)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << v;
    return b;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// The stream head of a variant of `type`, not null.
QByteArray head(int type)
{
    return be32(quint32(type)) + QByteArray(1, '\0');
}

QFont sampleFont()
{
    QFont f(QStringLiteral("DejaVu Sans"), 11);
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return f;
}

QJsonValue sampleJson()
{
    return QJsonObject{{"id", 42}, {"tags", QJsonArray{"a", 1.5, true, QJsonValue::Null}}};
}

// The plain bytes of `v` with the last list count, found by its value, forged.
QByteArray withForgedCount(const QVariant &v, quint32 realCount, quint32 forged)
{
    QByteArray plain = plainOf(v);
    const QByteArray real = be32(realCount);
    const int at = plain.lastIndexOf(real);
    Q_ASSERT(at > 0);
    plain.replace(at, 4, be32(forged));
    return plain.left(at + 4 + 6);
}

QPixmap samplePixmap()
{
    QImage img(23, 17, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(2, 3, 10, 8, QColor(0x12, 0x34, 0x56, 200));
    p.end();
    return QPixmap::fromImage(img);
}

QByteArray pngWithSize(quint32 w, quint32 h)
{
    QImage img(1, 1, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    qToBigEndian(w, png.data() + 16);
    qToBigEndian(h, png.data() + 20);
    return png;
}
} // namespace

struct Recent
{
    QString name;
    QList<int> ids;
    bool operator==(const Recent &o) const { return name == o.name && ids == o.ids; }
};
Q_DECLARE_METATYPE(Recent)
QDataStream &operator<<(QDataStream &s, const Recent &r)
{
    return s << r.name << r.ids;
}
QDataStream &operator>>(QDataStream &s, Recent &r)
{
    return s >> r.name >> r.ids;
}

// A record of many times, and one holding any value.
struct Stamps
{
    QList<QDateTime> times;
};
Q_DECLARE_METATYPE(Stamps)
QDataStream &operator<<(QDataStream &s, const Stamps &r)
{
    return s << r.times;
}
QDataStream &operator>>(QDataStream &s, Stamps &r)
{
    return s >> r.times;
}

struct Holder
{
    QVariant value;
};
Q_DECLARE_METATYPE(Holder)
QDataStream &operator<<(QDataStream &s, const Holder &r)
{
    return s << r.value;
}
QDataStream &operator>>(QDataStream &s, Holder &r)
{
    return s >> r.value;
}

namespace {
// A value inside `depth` lists of one element.
QVariant nestedLists(int depth)
{
    QVariant v(7);
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// The stream head of a holder.
QByteArray holderHead()
{
    const QByteArray name("Holder");
    return head(QVariant::UserType) + be32(quint32(name.size() + 1)) + name + '\0';
}

// The plain stream of a holder of `depth` nested lists, written without
// recursion so any depth can be forged.
QByteArray deepHolder(int depth)
{
    QByteArray plain = holderHead();
    QByteArray level = head(QMetaType::QVariantList) + be32(1);
    plain.reserve(plain.size() + depth * level.size() + 16);
    for (int i = 0; i < depth; ++i)
        plain += level;
    return plain + plainOf(QVariant(7));
}

// The plain stream of `depth` holders, each holding the next.
QByteArray nestedHolders(int depth)
{
    const QByteArray level = holderHead();
    QByteArray plain;
    plain.reserve(depth * level.size() + 16);
    for (int i = 0; i < depth; ++i)
        plain += level;
    return plain + plainOf(QVariant(7));
}
} // namespace

class TestPacking : public QObject
{
    Q_OBJECT

private:
    static QVariant nested()
    {
        QVariantMap inner{{"ids", QVariantList{1, 2, 3}}, {"names", QStringList{"a", "b"}}};
        return QVariantMap{{"inner", inner},
                           {"list", QVariantList{inner, QVariantList{}, QString("x")}},
                           {"when", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)}};
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
        qRegisterMetaType<Recent>("Recent");
        qRegisterMetaTypeStreamOperators<Recent>("Recent");
        qRegisterMetaType<Stamps>("Stamps");
        qRegisterMetaTypeStreamOperators<Stamps>("Stamps");
        qRegisterMetaType<Holder>("Holder");
        qRegisterMetaTypeStreamOperators<Holder>("Holder");
        QLoggingCategory::setFilterRules(QStringLiteral("tavo.packing.warning=false"));
    }

    void scrambleBasics()
    {
        QVERIFY(xorScramble(QByteArray(), seedA).isEmpty());
        const QByteArray data("The quick brown fox \0 jumps", 27);
        QCOMPARE(xorScramble(xorScramble(data, seedA), seedA), data);
        QVERIFY(xorScramble(data, seedA) != data);
        QVERIFY(xorScramble(data, seedA) != xorScramble(data, seedB));
    }

    // Key byte i is the top byte of output i of MT19937 seeded through seed_seq.
    void keyStreamIsMersenneTwister_data()
    {
        QTest::addColumn<int>("seed");
        QTest::newRow("runtime") << seedA;
        QTest::newRow("negative") << -123456789;
        QTest::newRow("zero") << 0;
    }
    void keyStreamIsMersenneTwister()
    {
        QFETCH(int, seed);
        std::seed_seq seq{quint32(seed)};
        std::mt19937 mt(seq);
        const QByteArray key = xorScramble(QByteArray(300, '\0'), seed);
        for (int i = 0; i < key.size(); ++i)
            QCOMPARE(quint8(key.at(i)), quint8(mt() >> 24));
    }

    // Two values packed with one seed share their leading key bytes.
    void leadingKeyDependsOnSeedOnly()
    {
        const QVariant a(QStringLiteral("first")), b(12345);
        const QByteArray pa = packVariant(a, seedA).toByteArray();
        const QByteArray pb = packVariant(b, seedA).toByteArray();
        const QByteArray plainA = plainOf(a), plainB = plainOf(b);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(char(pa[i] ^ plainA[i]), char(pb[i] ^ plainB[i]));
    }

    void plainByteCounts()
    {
        const QByteArray inv = xorScramble(packVariant(QVariant(), seedA).toByteArray(), seedA);
        QCOMPARE(inv, QByteArray("\0\0\0\0\1", 5));
        QVERIFY(!unpackVariant(packVariant(QVariant(), seedA), seedA).isValid());

        const QByteArray t = xorScramble(packVariant(true, seedA).toByteArray(), seedA);
        QCOMPARE(t, QByteArray("\0\0\0\1\0\1", 6));
        const QByteArray f = xorScramble(packVariant(false, seedA).toByteArray(), seedA);
        QCOMPARE(f, QByteArray("\0\0\0\1\0\0", 6));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}, {"b", "two"}});
        QTest::newRow("list") << QVariant(QVariantList{1, "x", 2.5, true});
        QTest::newRow("string list") << QVariant(QStringList{"one", "", "thrée"});
        QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2\xff", 4));
        QTest::newRow("empty bytes") << QVariant(QByteArray(""));
        QTest::newRow("string") << QVariant(QStringLiteral("Grüße, 世界"));
        QTest::newRow("empty string") << QVariant(QString(""));
        QTest::newRow("int") << QVariant(-42);
        QTest::newRow("int64") << QVariant(qint64(1) << 40);
        QTest::newRow("double") << QVariant(3.141592653589793);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("utc date-time")
            << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
        QTest::newRow("local date-time")
            << QVariant(QDateTime(QDate(2023, 6, 1), QTime(8, 0, 1, 5), Qt::LocalTime));
        QTest::newRow("offset date-time")
            << QVariant(QDateTime(QDate(2023, 6, 1), QTime(8, 0), Qt::OffsetFromUTC, 3600));
        QTest::newRow("zone date-time")
            << QVariant(QDateTime(QDate(2023, 6, 1), QTime(8, 0), QTimeZone(7200)));
        QTest::newRow("nested maps of lists") << nested();
        QTest::newRow("user type")
            << QVariant::fromValue(Recent{QStringLiteral("shot.jpg"), {4, 5, 6}});
        QTest::newRow("user type with large numbers")
            << QVariant::fromValue(Recent{QString(), {1718000000, 0x7ffffff0, 90000000}});
        // Types read by Qt's own readers, whatever their form.
        QTest::newRow("key sequence")
            << QVariant(QKeySequence(QStringLiteral("Ctrl+Shift+F5, Alt+X")));
        QTest::newRow("font") << QVariant(sampleFont());
        QTest::newRow("polygon") << QVariant(
            QPolygon(QVector<QPoint>{QPoint(1, 2), QPoint(-300000, 70000)}));
        QTest::newRow("polygon f")
            << QVariant(QPolygonF(QVector<QPointF>{QPointF(0.5, 2), QPointF(-3, 7e9)}));
        QTest::newRow("json value") << QVariant(sampleJson());
        QTest::newRow("json string") << QVariant(QJsonValue(QStringLiteral("text")));
        QTest::newRow("json object") << QVariant(sampleJson().toObject());
        QTest::newRow("color") << QVariant(QColor(10, 20, 30, 40));
        QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://example.org/a?b=c")));
        QTest::newRow("uuid") << QVariant(QUuid::createUuidV5(QUuid(), QStringLiteral("x")));
        QTest::newRow("regular expression") << QVariant(
            QRegularExpression(QStringLiteral("^a+$"), QRegularExpression::CaseInsensitiveOption));
        QTest::newRow("time") << QVariant(QTime(23, 59, 59, 999));
        QBitArray bits(37);
        bits.setBit(0);
        bits.setBit(36);
        QTest::newRow("bits") << QVariant(bits);
        // Many words that look like counts too large for the bytes after them.
        QStringList codes;
        for (int i = 0; i < 100; ++i)
            codes << QStringLiteral("D%1").arg(QChar('A' + i % 26));
        QTest::newRow("many two-letter strings") << QVariant(codes);
        QList<int> stamps;
        for (int i = 0; i < 300; ++i)
            stamps << 1718000000 + i;
        QTest::newRow("user type with many large numbers")
            << QVariant::fromValue(Recent{QStringLiteral("t"), stamps});
        QTest::newRow("bytes holding a picture")
            << QVariant(pngWithSize(1, 1) + QByteArrayLiteral("tail"));
        QTest::newRow("map of gui values")
            << QVariant(QVariantMap{{"keys", QKeySequence(QStringLiteral("Ctrl+K"))},
                                    {"font", sampleFont()},
                                    {"shape", QPolygon(QVector<QPoint>{QPoint(3, 4)})},
                                    {"json", sampleJson()},
                                    {"after", QStringLiteral("last")}});
    }
    void roundTrip()
    {
        QFETCH(QVariant, value);
        const QVariant packed = packVariant(value, seedA);
        QCOMPARE(packed.type(), QVariant::ByteArray);
        QVERIFY(!packed.toByteArray().contains(plainOf(value).mid(5)) ||
                plainOf(value).size() <= 6);
        const QVariant back = unpackVariant(packed, seedA);
        QCOMPARE(back.userType(), value.userType());
        if (value.userType() == qMetaTypeId<Recent>())
            QVERIFY(back.value<Recent>() == value.value<Recent>());
        else
            QCOMPARE(back, value);
        if (value.userType() == QMetaType::QDateTime)
            QCOMPARE(back.toDateTime().timeSpec(), value.toDateTime().timeSpec());
    }

    void pixmapRoundTrip()
    {
        const QPixmap pix = samplePixmap();
        const QVariant back = unpackVariant(packVariant(pix, seedA), seedA);
        QCOMPARE(back.userType(), int(QMetaType::QPixmap));
        QCOMPARE(back.value<QPixmap>().toImage(), pix.toImage());
        // In a list too: the reader stops at the end of the picture.
        const QVariantList list{pix, QStringLiteral("after")};
        const QVariantList listBack = unpackVariant(packVariant(list, seedA), seedA).toList();
        QCOMPARE(listBack.size(), 2);
        QCOMPARE(listBack.at(0).value<QPixmap>().toImage(), pix.toImage());
        QCOMPARE(listBack.at(1).toString(), QStringLiteral("after"));
        QVERIFY(unpackVariant(packVariant(QPixmap(), seedA), seedA).value<QPixmap>().isNull());
    }

    void otherSeedDoesNotGiveValueBack_data() { roundTrip_data(); }
    void otherSeedDoesNotGiveValueBack()
    {
        QFETCH(QVariant, value);
        const QVariant back = unpackVariant(packVariant(value, seedA), seedB);
        QVERIFY(back.userType() != value.userType() || back != value);
    }

    void emptyStoredValues()
    {
        QVERIFY(!unpackVariant(QVariant(), seedA).isValid());
        QVERIFY(!unpackVariant(QVariant(QByteArray()), seedA).isValid());
        QVERIFY(!unpackVariant(QVariant(QByteArray("")), seedA).isValid());
        QVERIFY(!unpackVariant(QVariant(QVariant::ByteArray), seedA).isValid());
    }

    // Every proper prefix of a packed value reads as invalid.
    void truncations_data()
    {
        roundTrip_data();
        QTest::newRow("pixmap") << QVariant(samplePixmap());
    }
    void truncations()
    {
        QFETCH(QVariant, value);
        const QByteArray packed = packVariant(value, seedA).toByteArray();
        for (int n = 0; n < packed.size(); ++n) {
            const QVariant back = unpackVariant(QVariant(packed.left(n)), seedA);
            if (back.isValid())
                QFAIL(qPrintable(QStringLiteral("prefix %1 of %2 read as %3")
                                     .arg(n)
                                     .arg(packed.size())
                                     .arg(back.typeName())));
        }
    }

    // Lengths and counts forged far beyond the stored bytes must neither allocate
    // gigabytes nor recurse without end.
    void forgedSizes_data()
    {
        QTest::addColumn<QByteArray>("plain");
        const QByteArray huge = be32(0x7fffffff);
        QTest::newRow("variant list count") << head(QMetaType::QVariantList) + huge;
        QTest::newRow("string list count") << head(QMetaType::QStringList) + huge;
        QTest::newRow("byte array list count") << head(QMetaType::QByteArrayList) + huge;
        QTest::newRow("map count") << head(QMetaType::QVariantMap) + huge;
        QTest::newRow("hash count") << head(QMetaType::QVariantHash) + huge;
        QTest::newRow("string length") << head(QMetaType::QString) + be32(0x7ffffffe);
        QTest::newRow("odd string length") << head(QMetaType::QString) + be32(3) + "abc";
        QTest::newRow("bytes length") << head(QMetaType::QByteArray) + be32(0x7ffffffe);
        QTest::newRow("bit array length") << head(QMetaType::QBitArray) + be32(0xfffffff0);
        QTest::newRow("polygon count") << head(QMetaType::QPolygon) + huge;
        QTest::newRow("list count in a map") << head(QMetaType::QVariantMap) + be32(1) + be32(2) +
                                                    QByteArray("\0k", 2) +
                                                    head(QMetaType::QVariantList) + huge;
        QByteArray deep;
        for (int i = 0; i < 200000; ++i)
            deep += head(QMetaType::QVariantList) + be32(1);
        QTest::newRow("deep nesting") << deep;
        QTest::newRow("huge picture")
            << head(QMetaType::QPixmap) + be32(1) + pngWithSize(30000, 30000);
        QTest::newRow("wide picture")
            << head(QMetaType::QImage) + be32(1) + pngWithSize(1000000, 1);
        QTest::newRow("unregistered user type") << head(QMetaType::User + 4000) + huge;
        // A user-type head whose name is that of a built-in type.
        auto named = [](const char *name) {
            return head(QVariant::UserType) + be32(quint32(qstrlen(name) + 1)) +
                   QByteArray(name, int(qstrlen(name) + 1));
        };
        QTest::newRow("list named as user type") << named("QVariantList") + huge;
        QTest::newRow("map named as user type") << named("QVariantMap") + huge;
        QTest::newRow("string named as user type") << named("QString") + be32(0x7ffffffe);
        QTest::newRow("bytes named as user type") << named("QByteArray") + be32(0x7ffffffe);

        // The recent-capture shape: a registered record, then a list with a forged count.
        const QVariant record = QVariant::fromValue(Recent{QStringLiteral("a.png"), {1}});
        QTest::newRow("list after a user type")
            << head(QMetaType::QVariantList) + be32(2) + plainOf(record) +
                   head(QMetaType::QVariantList) + be32(1u << 28) + QByteArray(64, '\0');
        QTest::newRow("count inside a user type") << withForgedCount(
            QVariant::fromValue(Recent{QStringLiteral("a"), {7, 8, 9}}), 3, 1u << 28);
        QTest::newRow("font families count")
            << withForgedCount(QVariant(sampleFont()), 2, 0x7ffffff0);
        // A zone this system does not know: such a date-time cannot be written again.
        QByteArray zoned = plainOf(QDateTime(QDate(2023, 6, 1), QTime(8, 0),
                                             QTimeZone(QByteArrayLiteral("Europe/Berlin"))));
        const QByteArray berlin = QStringLiteral("Europe/Berlin").toUtf8();
        QByteArray utf16;
        for (char c : berlin)
            utf16.append('\0').append(c);
        QByteArray nowhere;
        for (char c : QByteArrayLiteral("Nowhere/Xyzzy"))
            if (c)
                nowhere.append('\0').append(c);
        QVERIFY(zoned.contains(utf16));
        zoned.replace(utf16, nowhere);
        QTest::newRow("unknown time zone") << zoned;
        QTest::newRow("polygon f count")
            << head(QMetaType::QPolygonF) + be32(40) + QByteArray(16 * 39, '\1');
        QTest::newRow("polygon count in a map")
            << head(QMetaType::QVariantMap) + be32(1) + be32(2) + QByteArray("\0k", 2) +
                   head(QMetaType::QPolygon) + be32(1u << 28) + QByteArray(64, '\0');
    }
    void forgedSizes()
    {
        QFETCH(QByteArray, plain);
        QElapsedTimer t;
        t.start();
        const QVariant back = unpackVariant(QVariant(xorScramble(plain, seedA)), seedA);
        QVERIFY(!back.isValid());
        // A guard against allocating the forged size: refusal is instant on any machine, so
        // the bound only grows with the machine's time scale.
        QVERIFY2(t.elapsed() < scaledMs(2000), qPrintable(QString::number(t.elapsed())));
    }

    // Values whose readers meet many words that look like counts read back whole,
    // in time proportional to their size.
    void largeUserValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QList<int> big;
        for (int i = 0; i < 5000; ++i)
            big << 1718000000 + i * 7919;
        QTest::newRow("5000 large ints") << QVariant::fromValue(Recent{QStringLiteral("r"), big});
        Stamps stamps;
        for (int i = 0; i < 3000; ++i)
            stamps.times << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 3607);
        QTest::newRow("3000 timestamps") << QVariant::fromValue(stamps);
        QList<int> array;
        array.reserve(4 * 1024 * 1024);
        for (int i = 0; i < 4 * 1024 * 1024 - 1; ++i)
            array << 0;
        array << 1000;
        QTest::newRow("16 MiB ending in a count-like word")
            << QVariant::fromValue(Recent{QStringLiteral("a"), array});
    }
    void largeUserValues()
    {
        QFETCH(QVariant, value);
        const QByteArray plain = plainOf(value);
        QElapsedTimer t;
        t.start();
        const QVariant back = unpackVariant(packVariant(value, seedA), seedA);
        qInfo("%lld bytes in %lld ms", qint64(plain.size()), t.elapsed());
        QCOMPARE(back.userType(), value.userType());
        QCOMPARE(plainOf(back), plain);
    }

    // Variants nested far deeper than the 64 levels values may have, inside user types,
    // read as invalid without exhausting the stack.
    void deepNestingInUserType_data()
    {
        QTest::addColumn<bool>("holders"); // holders in holders, else lists in one holder
        QTest::addColumn<int>("depth");
        QTest::newRow("lists 1000") << false << 1000;
        QTest::newRow("lists 200000") << false << 200000;
        QTest::newRow("holders 1000") << true << 1000;
        QTest::newRow("holders 200000") << true << 200000;
    }
    void deepNestingInUserType()
    {
        QFETCH(bool, holders);
        QFETCH(int, depth);
        const QByteArray plain = holders ? nestedHolders(depth) : deepHolder(depth);
        if (depth <= 1000) {
            QVariant real(7);
            for (int i = 0; i < (holders ? depth : 1); ++i)
                real = QVariant::fromValue(Holder{i == 0 && !holders ? nestedLists(depth) : real});
            QCOMPARE(plain, plainOf(real));
        }
        QVERIFY(!unpackVariant(QVariant(xorScramble(plain, seedA)), seedA).isValid());
    }

    // Values nested as deep as they may be read back, through user types as through
    // lists and maps, on the interface thread and on a thread of Qt's default stack.
    void nestingToTheLimit_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("64 lists") << nestedLists(64);
        QVariantMap maps{{"v", 7}};
        for (int i = 0; i < 31; ++i)
            maps = QVariantMap{{"v", QVariantList{maps, QStringLiteral("x")}}};
        QTest::newRow("maps and lists, 63 levels") << QVariant(maps);
    }
    void nestingToTheLimit()
    {
        QFETCH(QVariant, value);
        const QVariant packed = packVariant(value, seedA);
        QCOMPARE(plainOf(unpackVariant(packed, seedA)), plainOf(value));
        QVariant onThread;
        QThread *thread = QThread::create([&] { onThread = unpackVariant(packed, seedA); });
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
        QCOMPARE(plainOf(onThread), plainOf(value));
    }

    // Types whose readers cannot be bounded read as invalid, even when sound: an
    // easing curve takes a function address from the bytes; pens, brushes, icons and
    // cursors decode pictures of any size; a region and a text format parse nested
    // data of their own.
    void refusedTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("easing curve") << QVariant(QEasingCurve(QEasingCurve::OutBounce));
        QTest::newRow("pen") << QVariant(QPen(QBrush(Qt::red), 2.5, Qt::DashDotLine));
        QTest::newRow("textured brush") << QVariant(QBrush(samplePixmap().toImage()));
        QTest::newRow("icon") << QVariant(QIcon(samplePixmap()));
        QTest::newRow("region") << QVariant(QRegion(1, 2, 3, 4));
        QTest::newRow("list holding a pen") << QVariant(QVariantList{1, QPen(Qt::red)});
    }
    void refusedTypes()
    {
        QFETCH(QVariant, value);
        QVERIFY(!unpackVariant(packVariant(value, seedA), seedA).isValid());
    }

    // A user type whose reader reads a variant hands Qt's variant reader a type id
    // the walk never saw: such values read as invalid, sound or damaged, however
    // shallow, and so does the check's own measuring type. Records without a variant
    // still read back.
    void userTypesHoldingVariants_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("holder of an int") << plainOf(QVariant::fromValue(Holder{7}));
        QTest::newRow("holder of a list")
            << plainOf(QVariant::fromValue(Holder{QVariantList{1, QStringLiteral("x")}}));
        QTest::newRow("lists 60 deep in a holder")
            << plainOf(QVariant::fromValue(Holder{nestedLists(60)}));
        QVariant holders(7);
        for (int i = 0; i < 3; ++i)
            holders = QVariant::fromValue(Holder{holders});
        QTest::newRow("holders in holders") << plainOf(holders);
        QTest::newRow("holder in a map")
            << plainOf(QVariantMap{{"h", QVariant::fromValue(Holder{7})}});
        // A nested type id that Qt's reader takes through one handler and frees
        // through another (the reading device marks it as a suspect count).
        QTest::newRow("holder, nested type 81") << holderHead() + be32(81) + QByteArray(1, '\0');
        QTest::newRow("holder, nested type 0x80000051")
            << holderHead() + be32(0x80000051) + QByteArray(1, '\0');
        const QByteArray probe("VariantPackingNestProbe");
        const QByteArray probeHead =
            head(QVariant::UserType) + be32(quint32(probe.size() + 1)) + probe + '\0';
        const QByteArray found = QByteArray::fromBase64(
            "AAAEAAAAAAAYVmFyaWFudFBhY2tpbmdOZXN0UHJvYmUAAAAAUQA=");
        QCOMPARE(found, probeHead + be32(81) + QByteArray(1, '\0'));
        QTest::newRow("measuring type, nested type 81") << found;
        QTest::newRow("measuring type, nested type 0x80000051")
            << probeHead + be32(0x80000051) + QByteArray(1, '\0');
        QTest::newRow("measuring type, nested type 83")
            << probeHead + be32(83) + QByteArray(1, '\0');
        QTest::newRow("measuring type, sound")
            << probeHead + plainOf(QVariant(7));
    }
    void userTypesHoldingVariants()
    {
        QFETCH(QByteArray, plain);
        QVERIFY(!unpackVariant(QVariant(xorScramble(plain, seedA)), seedA).isValid());
        const QVariant record = QVariant::fromValue(Recent{QStringLiteral("r"), {1, 2}});
        QCOMPARE(plainOf(unpackVariant(packVariant(record, seedA), seedA)), plainOf(record));
    }

    // The recent-capture shape reads back whole: records and pictures alternate.
    void userTypesBetweenPictures()
    {
        const QPixmap pix = samplePixmap();
        const QVariantList list{QVariant::fromValue(Recent{QStringLiteral("one"), {1, 2}}), pix,
                                QVariant::fromValue(Recent{QStringLiteral("two"), {}}), pix};
        const QVariantList back = unpackVariant(packVariant(list, seedA), seedA).toList();
        QCOMPARE(back.size(), 4);
        QVERIFY(back.at(0).value<Recent>() == list.at(0).value<Recent>());
        QCOMPARE(back.at(1).value<QPixmap>().toImage(), pix.toImage());
        QVERIFY(back.at(2).value<Recent>() == list.at(2).value<Recent>());
        QCOMPARE(back.at(3).value<QPixmap>().toImage(), pix.toImage());
    }

    // In a process of its own, with its address space capped: a forged count after a
    // registered record reads as invalid without growing the peak memory.
    void forgedCountKeepsMemoryFlat()
    {
        QProcess probe;
        probe.start(QStringLiteral(PACKING_PROBE), QStringList());
        QVERIFY(probe.waitForFinished(30000));
        const QByteArray out = probe.readAllStandardOutput().trimmed();
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        const QList<QByteArray> fields = out.split(' ');
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0), QByteArray("invalid"));
        bool ok = false;
        const long grownKiB = fields.at(1).toLong(&ok);
        QVERIFY(ok);
        qInfo("peak resident growth: %ld KiB", grownKiB);
        QVERIFY2(grownKiB < 50 * 1024, out.constData());
    }

    // "config.ini" is read once; a change shows only after a reload.
    void seedsAreReadOnce()
    {
        TestHome home;
        Seeds::reload();
        const int builtIn = Seeds::cache();
        QVERIFY(QDir().mkpath(home.appDataDir()));
        QFile ini(home.appDataDir() + QStringLiteral("/config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("cache_seed=010\noutbox_seed=0X1F\n");
        ini.close();
        QCOMPARE(Seeds::cache(), builtIn);
        Seeds::reload();
        QCOMPARE(Seeds::cache(), 10);
        QCOMPARE(Seeds::outbox(), 31);
        QVERIFY(ini.remove());
        QCOMPARE(Seeds::cache(), 10);
        Seeds::reload();
        QCOMPARE(Seeds::cache(), builtIn);
    }

    // Random bytes and random damage to real values never crash the reader.
    void randomBuffers()
    {
        QRandomGenerator rng(20240611);
        for (int i = 0; i < 3000; ++i) {
            QByteArray b(int(rng.bounded(0, 96)), '\0');
            for (char &c : b)
                c = char(rng.bounded(256));
            unpackVariant(QVariant(b), seedA);
            // Random bytes that start like a real container.
            const int types[] = {QMetaType::QVariantList, QMetaType::QVariantMap,
                                 QMetaType::QStringList, QMetaType::QPixmap};
            const QByteArray plain = head(types[i % 4]) + b;
            unpackVariant(QVariant(xorScramble(plain, seedA)), seedA);
        }
        const QByteArray good = plainOf(nested()) + plainOf(samplePixmap());
        int survived = 0;
        for (int i = 0; i < 3000; ++i) {
            QByteArray b = good;
            const int flips = int(rng.bounded(1, 4));
            for (int f = 0; f < flips; ++f)
                b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
            const QVariant v = unpackVariant(QVariant(xorScramble(b, seedA)), seedA);
            survived += v.isValid();
        }
        QVERIFY(survived > 0);
    }
};

TAVO_TEST_MAIN(TestPacking)
#include "tst_packing.moc"
