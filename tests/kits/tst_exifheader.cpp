#include "kits/qexifimageheader.h"

#include <QBuffer>
#include <QtTest>
#include "testmain.h"

Q_DECLARE_METATYPE(QExifValue)

namespace {
QByteArray written(const QExifImageHeader &header)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    header.write(&buffer);
    return buffer.data();
}

// Big-endian TIFF data as cameras write it: IFD 0 with Make (inline "Ab") and
// Software (out of line), a SHORT tag, and the EXIF IFD with DateTimeOriginal.
QByteArray motorolaTiff()
{
    QByteArray t("MM\0\x2a\0\0\0\x08", 8);
    t += QByteArray("\0\x04", 2);
    t += QByteArray("\x01\x0f\0\x02\0\0\0\x03"
                    "Ab\0\0",
                    12);
    t += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x01\0\0", 12);
    t += QByteArray("\x01\x31\0\x02\0\0\0\x06\0\0\0\x3e", 12);
    t += QByteArray("\x87\x69\0\x04\0\0\0\x01\0\0\0\x44", 12);
    t += QByteArray(4, '\0');
    t += QByteArray("Cam 1\0", 6);                                   // at 0x3e
    t += QByteArray("\0\x01\x90\x03\0\x02\0\0\0\x14\0\0\0\x56", 14); // EXIF IFD at 0x44
    t += QByteArray(4, '\0');
    t += QByteArray("2021:12:31 23:59:58\0", 20); // at 0x56
    return t;
}
// Little-endian TIFF data with one IFD 0 of the given 12-byte entries, followed
// by `tail` (at offset 8 + 2 + 12 * entries + 4).
QByteArray intelTiff(const QList<QByteArray> &entries, const QByteArray &tail = {})
{
    QByteArray t("II\x2a\0\x08\0\0\0", 8);
    t.append(char(entries.size())).append('\0');
    for (const QByteArray &e : entries)
        t += e;
    return t + QByteArray(4, '\0') + tail;
}
} // namespace

class TestExifHeader : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QExifImageHeader header;
        QVERIFY(header.isEmpty());
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
        header.setValue(QExifImageHeader::DateTimeOriginal, QExifValue(when));
        header.setValue(QExifImageHeader::Software, QExifValue(QStringLiteral("first")));
        header.setValue(QExifImageHeader::Software,
                        QExifValue(QStringLiteral("Tavo 1.2 \u00c9t\u00e9")));
        QCOMPARE(header.value(QExifImageHeader::DateTimeOriginal).count(), 20);

        QExifImageHeader back;
        QVERIFY(back.read(written(header)));
        QCOMPARE(back.value(QExifImageHeader::DateTimeOriginal).toDateTime(), when);
        QCOMPARE(back.value(QExifImageHeader::Software).toString(), QStringLiteral("Tavo 1.2 ?t?"));
        QCOMPARE(back.byteOrder(), QSysInfo::LittleEndian);

        header.setByteOrder(QSysInfo::BigEndian);
        const QByteArray big = written(header);
        QVERIFY(big.startsWith("MM\0\x2a"));
        QVERIFY(back.read(big));
        QCOMPARE(back.value(QExifImageHeader::Software), header.value(QExifImageHeader::Software));
        QCOMPARE(back.byteOrder(), QSysInfo::BigEndian);
    }

    void valueKindsRoundTrip_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QByteArray>("unitEntry");
        QTest::addColumn<QByteArray>("widthEntry");
        QTest::newRow("little-endian")
            << false << QByteArray("\x28\x01\x03\0\x01\0\0\0\x03\0\0\0", 12)
            << QByteArray("\x02\xa0\x04\0\x01\0\0\0\x70\x11\x01\0", 12);
        QTest::newRow("big-endian") << true << QByteArray("\x01\x28\0\x03\0\0\0\x01\0\x03\0\0", 12)
                                    << QByteArray("\xa0\x02\0\x04\0\0\0\x01\0\x01\x11\x70", 12);
    }
    void valueKindsRoundTrip()
    {
        QFETCH(bool, bigEndian);
        QFETCH(QByteArray, unitEntry);
        QFETCH(QByteArray, widthEntry);
        QExifImageHeader header;
        header.setByteOrder(bigEndian ? QSysInfo::BigEndian : QSysInfo::LittleEndian);
        header.setValue(QExifImageHeader::XResolution, QExifValue(QExifURational(300, 1)));
        header.setValue(QExifImageHeader::YResolution, QExifValue(QExifURational(7, 0xFFFFFFFF)));
        header.setValue(QExifImageHeader::ResolutionUnit, QExifValue(quint16(3)));
        header.setValue(QExifImageHeader::PixelXDimension, QExifValue(quint32(70000)));
        header.setValue(QExifImageHeader::PixelYDimension, QExifValue(quint16(0xFFFF)));
        header.setValue(QExifImageHeader::ExifVersion, QExifValue::fromUndefined("0232"));
        header.setValue(QExifImageHeader::ComponentsConfiguration,
                        QExifValue::fromUndefined(QByteArray("\x01\x02\x03\0\x09", 5)));
        // Empty values hold nothing to write.
        header.setValue(QExifImageHeader::FlashpixVersion, QExifValue::fromUndefined({}));
        QVERIFY(!header.contains(QExifImageHeader::FlashpixVersion));

        const QByteArray tiff = written(header);
        // Short values sit left-justified in the entry, in the data's byte order.
        QVERIFY(tiff.contains(unitEntry));
        QVERIFY(tiff.contains(widthEntry));
        QExifImageHeader back;
        QVERIFY(back.read(tiff));
        for (auto tag : {QExifImageHeader::XResolution, QExifImageHeader::YResolution,
                         QExifImageHeader::ResolutionUnit})
            QCOMPARE(back.value(tag), header.value(tag));
        for (auto tag : {QExifImageHeader::PixelXDimension, QExifImageHeader::PixelYDimension,
                         QExifImageHeader::ExifVersion, QExifImageHeader::ComponentsConfiguration})
            QCOMPARE(back.value(tag), header.value(tag));
        QCOMPARE(back.value(QExifImageHeader::YResolution).toRational(),
                 QExifURational(7, 0xFFFFFFFF));
        QCOMPARE(back.value(QExifImageHeader::PixelXDimension).toLong(), 70000u);
        QCOMPARE(back.value(QExifImageHeader::PixelYDimension).type(), QExifValue::Short);
        QCOMPARE(back.value(QExifImageHeader::ComponentsConfiguration).toByteArray(),
                 QByteArray("\x01\x02\x03\0\x09", 5));
        QCOMPARE(written(back), tiff);
    }

    void numericValuesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<QExifValue>("unit");
        const QByteArray unit("\x28\x01\x03\0\x01\0\0\0\x02\0\0\0", 12);
        const QExifValue inches(quint16(2));
        QTest::newRow("short") << intelTiff({unit}) << inches;
        QTest::newRow("rational beyond the end")
            << intelTiff({QByteArray("\x1a\x01\x05\0\x01\0\0\0\x26\0\0\0", 12), unit},
                         QByteArray(4, '\0'))
            << inches;
        QTest::newRow("long count wrapping 32 bits")
            << intelTiff({QByteArray("\x02\xa0\x04\0\0\0\0\x40\x08\0\0\0", 12), unit}) << inches;
        QTest::newRow("three shorts out of line")
            << intelTiff({QByteArray("\x28\x01\x03\0\x03\0\0\0\x1a\0\0\0", 12)},
                         QByteArray("\x02\0\x05\0\x06\0", 6))
            << QExifValue::fromData(QExifValue::Short, 3, QByteArray("\x02\0\x05\0\x06\0", 6),
                                    QSysInfo::LittleEndian);
        QTest::newRow("unknown type")
            << intelTiff({QByteArray("\x28\x01\x0b\0\x01\0\0\0\0\0\0\0", 12)}) << QExifValue();
        QTest::newRow("stray EXIF pointer type")
            << intelTiff({QByteArray("\x69\x87\x03\0\x01\0\0\0\x09\0\0\0", 12), unit}) << inches;
    }
    void numericValuesAreBounded()
    {
        QFETCH(QByteArray, tiff);
        QFETCH(QExifValue, unit);
        QExifImageHeader header;
        QVERIFY(header.read(tiff));
        QCOMPARE(header.value(QExifImageHeader::ResolutionUnit), unit);
        QVERIFY(!header.contains(QExifImageHeader::XResolution));
        QVERIFY(!header.contains(QExifImageHeader::PixelXDimension));
        // Written back, only the kept values remain: one entry, or none.
        const QByteArray back = written(header);
        QCOMPARE(back.mid(8, 2), QByteArray(unit.isNull() ? "\0\0" : "\x01\0", 2));
    }

    void readsForeignBigEndianData()
    {
        QExifImageHeader header;
        QVERIFY(header.read(motorolaTiff()));
        QCOMPARE(header.value(QExifImageHeader::Software).toString(), QStringLiteral("Cam 1"));
        QCOMPARE(header.value(QExifImageHeader::DateTimeOriginal).toDateTime(),
                 QDateTime(QDate(2021, 12, 31), QTime(23, 59, 58)));
        const QExifValue orientation = header.value(QExifImageHeader::ImageTag(0x0112));
        QCOMPARE(orientation.type(), QExifValue::Short);
        QCOMPARE(orientation.toLong(), 1u);
    }

    void badDataIsBoundedAndLeavesItEmpty_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("software");
        const QByteArray good = motorolaTiff();
        QTest::newRow("empty") << QByteArray() << false << QString();
        QTest::newRow("no byte order") << QByteArray("XX\0\x2a\0\0\0\x08", 8) << false << QString();
        QTest::newRow("wrong magic") << QByteArray("MM\0\x2b\0\0\0\x08", 8) << false << QString();
        QTest::newRow("IFD beyond the end")
            << good.left(4) + QByteArray("\xff\xff\xff\xf0", 4) + good.mid(8) << false << QString();
        QTest::newRow("entry count beyond the end")
            << good.left(8) + QByteArray("\xff\xff", 2) + good.mid(10) << false << QString();
        QByteArray farValue = good;
        farValue.replace(0x2a, 4, QByteArray("\xff\xff\xff\xfe", 4));
        QTest::newRow("value offset beyond the end") << farValue << true << QString();
        QByteArray hugeCount = good;
        hugeCount.replace(0x26, 4, QByteArray("\xff\xff\xff\xff", 4));
        QTest::newRow("value count beyond the end") << hugeCount << true << QString();
        QTest::newRow("cut EXIF IFD") << good.left(0x48) << false << QString();
    }
    void badDataIsBoundedAndLeavesItEmpty()
    {
        QFETCH(QByteArray, tiff);
        QFETCH(bool, readable);
        QFETCH(QString, software);
        QExifImageHeader header;
        header.setValue(QExifImageHeader::Software, QExifValue(QStringLiteral("before")));
        QCOMPARE(header.read(tiff), readable);
        QCOMPARE(header.value(QExifImageHeader::Software).toString(), software);
        if (!readable)
            QVERIFY(header.isEmpty());
    }

    // Written over read data, the read bytes stay and only the set tags change: an
    // entry of a kind the header does not hold (SRATIONAL) and the next IFD survive.
    void writeOverKeepsWhatWasRead()
    {
        QByteArray tiff = motorolaTiff();
        // Orientation becomes an SRATIONAL (type 10) pointing at 8 bytes of its own.
        const int at = tiff.size();
        tiff += QByteArray("\xff\xff\xff\xf9\0\0\0\x0a", 8);
        tiff.replace(0x16, 10, QByteArray("\x01\x12\0\x0a\0\0\0\x01\0\0", 10));
        tiff[0x20] = char(at >> 8);
        tiff[0x21] = char(at & 0xFF);
        tiff.replace(0x3a, 4, QByteArray("\0\0\0\x08", 4)); // a next IFD
        QExifImageHeader header;
        QVERIFY(header.read(tiff));
        QVERIFY(!header.contains(QExifImageHeader::ImageTag(0x0112)));

        QBuffer same;
        same.open(QIODevice::WriteOnly);
        QCOMPARE(header.writeOver(&same), qint64(tiff.size()));
        QCOMPARE(same.data(), tiff);

        header.setValue(QExifImageHeader::Software, QExifValue(QStringLiteral("Tavo 1")));
        header.setValue(QExifImageHeader::DateTimeOriginal,
                        QExifValue(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))));
        QBuffer over;
        over.open(QIODevice::WriteOnly);
        QVERIFY(header.writeOver(&over) > tiff.size());
        const QByteArray out = over.data();
        QCOMPARE(out.left(4), tiff.left(4));
        QCOMPARE(out.mid(8, tiff.size() - 8), tiff.mid(8));
        QExifImageHeader back;
        QVERIFY(back.read(out));
        QCOMPARE(back.byteOrder(), QSysInfo::BigEndian);
        QCOMPARE(back.value(QExifImageHeader::Software).toString(), QStringLiteral("Tavo 1"));
        QCOMPARE(back.value(QExifImageHeader::DateTimeOriginal).toDateTime(),
                 QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(back.value(QExifImageHeader::ImageTag(0x010f)).toString(), QStringLiteral("Ab"));
        // The new image IFD holds the SRATIONAL entry as it was, and the next IFD offset.
        const quint32 ifd = qFromBigEndian<quint32>(out.constData() + 4);
        const int count = qFromBigEndian<quint16>(out.constData() + ifd);
        QVERIFY(out.mid(int(ifd) + 2, 12 * count).contains(tiff.mid(0x16, 12)));
        QCOMPARE(qFromBigEndian<quint32>(out.constData() + ifd + 2 + 12 * count), 8u);
    }

    void jpegWithoutExifGivesNothing()
    {
        QExifImageHeader header;
        QVERIFY(!header.loadFromJpeg(QByteArray("\xFF\xD8\xFF\xD9", 4)));
        QVERIFY(!header.loadFromJpeg(QByteArray("not a jpeg")));
        const QByteArray segment = QByteArray("Exif\0\0", 6) + motorolaTiff();
        QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
        jpeg.append(char((segment.size() + 2) >> 8)).append(char((segment.size() + 2) & 0xFF));
        jpeg += segment + QByteArray("\xFF\xD9", 2);
        QVERIFY(header.loadFromJpeg(jpeg));
        QCOMPARE(header.value(QExifImageHeader::Software).toString(), QStringLiteral("Cam 1"));
    }
};

TAVO_TEST_MAIN(TestExifHeader)
#include "tst_exifheader.moc"
