#include "gallery/galleryentries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include "testmain.h"

using GalleryEntries::Entry;

namespace {
bool touch(const QString &path, const QDateTime &modified, const QByteArray &bytes = "x")
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QStringList names(const QList<Entry> &entries)
{
    QStringList list;
    for (const Entry &entry : entries)
        list.append(entry.url.section(QLatin1Char('/'), -1));
    return list;
}
} // namespace

// What the gallery lists, without widgets: dates from names, the recordings folder, the
// merged pages and the texts.
class TestGalleryEntries : public QObject
{
    Q_OBJECT
private slots:
    void dateFromName_data();
    void dateFromName();
    void everyVideoFileIsOneEntry();
    void missingFolderGivesNothing();
    void mergedNewestFirstKeepsBothKinds();
    void pages_data();
    void pages();
    void tokenIsPercentEncoded();
    void deleteQuestion_data();
    void deleteQuestion();
};

void TestGalleryEntries::dateFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("date");
    const QDateTime none;
    QTest::newRow("continuous, one-digit second")
        << "contiuous_1312_2106_7.mp4" << QDateTime(QDate(2026, 12, 13), QTime(21, 6, 7));
    QTest::newRow("continuous, two-digit second")
        << "contiuous_0102_0304_59.mp4" << QDateTime(QDate(2026, 2, 1), QTime(3, 4, 59));
    QTest::newRow("capture, to the minute")
        << "Tavo_3112_2359.mp4" << QDateTime(QDate(2026, 12, 31), QTime(23, 59));
    QTest::newRow("no date in the name") << "holiday.mp4" << none;
    QTest::newRow("day 31 of February") << "Tavo_3102_1010.mp4" << none;
    QTest::newRow("hour 25") << "contiuous_0101_2500_1.mp4" << none;
    QTest::newRow("letters") << "Tavo_ab12_1010.mp4" << none;
    QTest::newRow("too many parts") << "Tavo_0101_1010_1.mp4" << none;
    QTest::newRow("second of three digits") << "contiuous_0101_1010_100.mp4" << none;
    QTest::newRow("other suffix") << "Tavo_0101_1010.mkv" << none;
    QTest::newRow("empty parts") << "contiuous___.mp4" << none;
}

void TestGalleryEntries::dateFromName()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, date);
    QCOMPARE(GalleryEntries::dateFromName(name, 2026), date);
}

// Files of one minute, an undated name and files that are not videos at all are all listed,
// once each; the folder's other files are not.
void TestGalleryEntries::everyVideoFileIsOneEntry()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime old(QDate(2026, 3, 1), QTime(8, 0));
    QVERIFY(touch(dir.filePath("Tavo_0501_1010.mp4"), old));
    QVERIFY(touch(dir.filePath("Tavo_0501_1010 (copy).mp4"), old));
    QVERIFY(touch(dir.filePath("Tavo_0501_1010_.mp4"), old));
    QVERIFY(touch(dir.filePath("holiday.mp4"), QDateTime(QDate(2026, 6, 2), QTime(9, 30))));
    QVERIFY(touch(dir.filePath("empty.mp4"), QDateTime(QDate(2026, 1, 2), QTime(1, 0)), ""));
    QVERIFY(touch(dir.filePath("notes.txt"), old));
    QVERIFY(QDir(dir.path()).mkdir("folder.mp4"));

    // The same minute and second by name as Tavo_0501_1010.mp4.
    QVERIFY(touch(dir.filePath("contiuous_0501_1010_0.mp4"), old));

    const QList<Entry> videos = GalleryEntries::scanVideos(dir.path(), QDate(2026, 7, 1));
    QCOMPARE(names(videos),
             QStringList({"empty.mp4", "Tavo_0501_1010.mp4", "contiuous_0501_1010_0.mp4",
                          "Tavo_0501_1010 (copy).mp4", "Tavo_0501_1010_.mp4", "holiday.mp4"}));
    QCOMPARE(videos.at(1).created, QDateTime(QDate(2026, 1, 5), QTime(10, 10)));
    QCOMPARE(videos.at(2).created, videos.at(1).created);
    QCOMPARE(videos.last().created, QDateTime(QDate(2026, 6, 2), QTime(9, 30)));
    for (const Entry &entry : videos) {
        QVERIFY(entry.isVideo());
        QVERIFY(QFileInfo(entry.url).isAbsolute());
    }
}

void TestGalleryEntries::missingFolderGivesNothing()
{
    QVERIFY(GalleryEntries::scanVideos("/nonexistent/recordings").isEmpty());
    QVERIFY(GalleryEntries::scanVideos(QString()).isEmpty());
}

void TestGalleryEntries::mergedNewestFirstKeepsBothKinds()
{
    const QDateTime t(QDate(2026, 5, 1), QTime(10, 0));
    const QList<Entry> shots = {
        {"7", "u7", t.addSecs(60)}, {"8", "u8", t}, {"9", "u9", QDateTime()}};
    const QList<Entry> videos = {{"-1", "/v/a.mp4", t.addSecs(-60)},
                                 {"-1", "/v/b.mp4", t},
                                 {"-1", "/v/c.mp4", t.addSecs(120)}};
    const QList<Entry> merged = GalleryEntries::mergeNewestFirst(shots, videos);
    QStringList order;
    for (const Entry &entry : merged)
        order.append(entry.url);
    QCOMPARE(order, QStringList({"/v/c.mp4", "u7", "u8", "/v/b.mp4", "/v/a.mp4", "u9"}));
}

void TestGalleryEntries::pages_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << 10 << 1 << 6 << QStringList({"0", "1", "2", "3", "4", "5"});
    QTest::newRow("short last") << 10 << 2 << 6 << QStringList({"6", "7", "8", "9"});
    QTest::newRow("past the end") << 10 << 3 << 6 << QStringList();
    QTest::newRow("page 0") << 10 << 0 << 6 << QStringList();
    QTest::newRow("no page size") << 10 << 1 << 0 << QStringList();
    QTest::newRow("huge page number") << 10 << 0x7fffffff << 40 << QStringList();
}

void TestGalleryEntries::pages()
{
    QFETCH(int, count);
    QFETCH(int, page);
    QFETCH(int, perPage);
    QFETCH(QStringList, expected);
    QList<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QString::number(i), QString::number(i), QDateTime()});
    QStringList got;
    for (const Entry &entry : GalleryEntries::page(entries, page, perPage))
        got.append(entry.id);
    QCOMPARE(got, expected);
}

void TestGalleryEntries::tokenIsPercentEncoded()
{
    const QString token = QStringLiteral("a&b=c+d %e/f");
    const QString url =
        GalleryEntries::pictureUrl("https://files.example.test/1.jpg?size=big", token);
    QVERIFY2(!url.contains(token), qPrintable(url));
    QVERIFY(url.startsWith("https://files.example.test/1.jpg?size=big&access_token="));
    const QUrlQuery query{QUrl(url)};
    QCOMPARE(query.queryItemValue("access_token", QUrl::FullyDecoded), token);
    QCOMPARE(query.queryItemValue("size"), QString("big"));
    QVERIFY(GalleryEntries::pictureUrl(QString(), token).isEmpty());
}

void TestGalleryEntries::deleteQuestion_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one screenshot") << 0 << 1 << "Delete a screenshot?";
    QTest::newRow("two screenshots") << 0 << 2 << "Delete 2 screenshots?";
    QTest::newRow("one video") << 1 << 1 << "Delete a video?";
    QTest::newRow("five videos") << 1 << 5 << "Delete 5 videos?";
    QTest::newRow("one element") << 2 << 1 << "Delete a element?";
    QTest::newRow("two elements") << 2 << 2 << "Delete 2 elements?";
}

void TestGalleryEntries::deleteQuestion()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(GalleryEntries::deleteQuestion(mode, count), text);
}

TAVO_TEST_GUILESS_MAIN(TestGalleryEntries)
#include "tst_galleryentries.moc"
