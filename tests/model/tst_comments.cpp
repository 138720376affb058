#include "fakeimagesource.h"

#include "app/variantpacking.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/entitycollection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// Comments and their attached files: the service's object read on demand, the
// starred sections, the file collection and the stored form.
class TestComments : public QObject
{
    Q_OBJECT
private slots:
    void commentFields_data();
    void commentFields();
    void dates_data();
    void dates();
    void setReadAddsTheKey();
    void toggleSection_data();
    void toggleSection();
    void sectionsAsText();
    void avatarAndFilesAnnounced();
    void restoredCommentKeepsItsId();
    void collectionThroughPacking();
    void fileFields_data();
    void fileFields();
    void filePreviewReachesTheComment();
    void fileStoredForm();
};

static QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

void TestComments::commentFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("idIssue");
    QTest::addColumn<int>("idUser");
    QTest::addColumn<int>("seenBy");
    QTest::addColumn<bool>("flags"); // is_read, is_active and is_edited alike

    QTest::newRow("short") << QByteArray(R"({"id":10,"text":"Hi","type":"simple"})") << 10 << 1 << 1
                           << -1 << -1 << 0 << false;
    QTest::newRow("full") << QByteArray(R"({"id":11,"type":"system","depth":3,"id_issue":12,
        "id_user":4,"seen_by":[1,2,3],"is_read":true,"is_active":true,"is_edited":true})")
                          << 11 << 2 << 3 << 12 << 4 << 3 << true;
    QTest::newRow("capital type") << QByteArray(R"({"type":"System"})") << -1 << 0 << 1 << -1 << -1
                                  << 0 << false;
    QTest::newRow("issue as text")
        << QByteArray(R"({"id_issue":"12","type":5})") << -1 << 0 << 1 << -1 << -1 << 0 << false;
    QTest::newRow("fractions, number flags")
        << QByteArray(R"({"id":2.5,"id_issue":12.5,"depth":2.0,"seen_by":{"a":1},"is_read":1,
        "is_active":"true"})")
        << -1 << 0 << 2 << -1 << -1 << 0 << false;
    QTest::newRow("outside 32 bits")
        << QByteArray(R"({"id_issue":3000000000,"id_user":-3000000000})") << -1 << 0 << 1 << -1
        << -1 << 0 << false;
}

void TestComments::commentFields()
{
    QFETCH(QByteArray, text);
    Comment c;
    c.fromJson(QJsonDocument::fromJson(text).object());
    QTEST(c.id(), "id");
    QTEST(c.type(), "type");
    QTEST(c.depth(), "depth");
    QTEST(c.idIssue(), "idIssue");
    QTEST(c.idUser(), "idUser");
    QTEST(c.seenByCount(), "seenBy");
    QTEST(c.isRead(), "flags");
    QTEST(c.isActive(), "flags");
    QTEST(c.isEdited(), "flags");
    if (QTest::currentDataTag() == QByteArray("short")) {
        QCOMPARE(c.text(), QString("Hi"));
        QVERIFY(c.authorName().isEmpty());
    }
}

void TestComments::dates_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("service format")
        << QJsonValue("2024-03-01 08:05:00") << QDateTime(QDate(2024, 3, 1), QTime(8, 5), Qt::UTC);
    QTest::newRow("with T") << QJsonValue("2024-03-01T08:05:00") << QDateTime();
    QTest::newRow("number") << QJsonValue(1709280300) << QDateTime();
}

void TestComments::dates()
{
    QFETCH(QJsonValue, value);
    QFETCH(QDateTime, expected);
    Comment c;
    c.fromJson(QJsonObject{{"dta_create", value}});
    QCOMPARE(c.dtaCreate(), expected);
    QCOMPARE(c.dtaCreate().isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(c.dtaCreate().timeSpec(), Qt::UTC);
}

void TestComments::setReadAddsTheKey()
{
    Comment c;
    c.fromJson(QJsonObject{{"id", 3}});
    QVERIFY(!c.isRead());
    QSignalSpy spy(&c, &EntityBase::dataUpdated);
    c.setRead(true);
    QVERIFY(c.isRead());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(c.toVariantMap().toJsonObject().value("is_read"), QJsonValue(true));
    c.setRead(false);
    QVERIFY(!c.isRead());
}

void TestComments::toggleSection_data()
{
    QTest::addColumn<QJsonArray>("sections");
    QTest::addColumn<int>("toggles");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("has");

    QTest::newRow("absent, twice") << QJsonArray{"a"} << 2 << QStringList{"a"} << false;
    QTest::newRow("absent, once") << QJsonArray{"a"} << 1 << QStringList{"a", "s"} << true;
    QTest::newRow("at front, twice") << QJsonArray{"s", "a"} << 2 << QStringList{"a", "s"} << true;
    QTest::newRow("twice held, once")
        << QJsonArray{"s", "a", "s"} << 1 << QStringList{"a", "s"} << true;
    QTest::newRow("other case") << QJsonArray{"S"} << 1 << QStringList{"S", "s"} << true;
}

void TestComments::toggleSection()
{
    QFETCH(QJsonArray, sections);
    QFETCH(int, toggles);
    Comment c;
    c.fromJson(QJsonObject{{"sections", sections}});
    for (int i = 0; i < toggles; ++i)
        c.toggleSection("s");
    QTEST(c.sections(), "after");
    QTEST(c.hasSection("s"), "has");
}

void TestComments::sectionsAsText()
{
    Comment c;
    c.fromJson(json(R"({"sections":["a",5,true]})"));
    QCOMPARE(c.sections(), QStringList({"a", "5", "true"}));
    Comment none;
    none.fromJson(json(R"({"sections":[]})"));
    QVERIFY(none.sections().isEmpty());
    none.fromJson(json(R"({"sections":"a"})"));
    QVERIFY(none.sections().isEmpty());
}

void TestComments::avatarAndFilesAnnounced()
{
    FakeImageSource images;
    Comment plain;
    QSignalSpy plainSpy(&plain, &EntityBase::dataUpdated);
    plain.fromJson(QJsonObject{{"id", 1}});
    QVERIFY(plainSpy.count() >= 1); // the empty avatar address, then the emptied file list
    QVERIFY(plain.authorAvatar().isNull());
    QCOMPARE(plain.commentFiles()->count(), 0);

    Comment c;
    c.fromJson(
        QJsonObject{{"id", 2},
                    {"author_avatar", "https://img/u.png"},
                    {"comment_files", QJsonArray{QJsonObject{{"id", 4}}, QJsonObject{{"id", 5}}}}});
    QVERIFY(c.authorAvatar().isNull());
    QCOMPARE(c.commentFiles()->count(), 2);
    QSignalSpy spy(&c, &EntityBase::dataUpdated);
    const QPixmap face = solidPixmap(Qt::cyan);
    images.deliver("https://img/u.png", face);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(c.authorAvatar().toImage(), face.toImage());

    c.clear();
    QCOMPARE(c.id(), -1);
    QCOMPARE(c.commentFiles()->count(), 0);
    QCOMPARE(spy.count(), 2); // the emptied file list
    QVERIFY(c.text().isEmpty());
    QVERIFY(!c.authorAvatar().isNull()); // left as it was
}

void TestComments::restoredCommentKeepsItsId()
{
    Comment a;
    a.fromJson(json(R"({"id":10,"text":"Body","type":"simple","id_issue":3,"id_user":4,
        "dta_create":"2024-03-01 08:05:00","seen_by":[1],"is_read":true,"sections":["x"],
        "comment_files":[{"id":4}]})"));
    Comment b;
    b.fromVariantMap(a.toVariantMap());
    QCOMPARE(b.id(), 10);
    QCOMPARE(b.text(), a.text());
    QCOMPARE(b.type(), 1);
    QCOMPARE(b.idIssue(), 3);
    QCOMPARE(b.idUser(), 4);
    QCOMPARE(b.dtaCreate(), a.dtaCreate());
    QCOMPARE(b.seenByCount(), 1);
    QVERIFY(b.isRead());
    QCOMPARE(b.commentFiles()->count(), 0);
    QVERIFY(b.sections().isEmpty());
    QCOMPARE(b.toVariantMap(), a.toVariantMap());
}

// The stored form of a comment list, packed to bytes and back, twice: nothing is
// lost on the way and the comments are found by their ids.
void TestComments::collectionThroughPacking()
{
    EntityCollection first([](QObject *parent) { return new Comment(parent); });
    first.setFromJson(QJsonArray{json(R"({"id":21,"text":"one","id_user":4})"),
                                 json(R"({"id":22,"text":"two","depth":2})")});
    first.setCurrentId(22);
    first.setCacheKey("ticket-7");
    const QVariant stored = first.toVariant();

    EntityCollection second([](QObject *parent) { return new Comment(parent); });
    second.fromVariant(unpackVariant(packVariant(stored, 77), 77));
    QCOMPARE(second.count(), 2);
    auto *two = qobject_cast<Comment *>(second.entityById(22));
    QVERIFY(two);
    QCOMPARE(two->text(), QString("two"));
    QCOMPARE(two->depth(), 2);
    QCOMPARE(second.current(), two);
    QCOMPARE(second.cacheKey(), QString("ticket-7"));

    EntityCollection third([](QObject *parent) { return new Comment(parent); });
    third.fromVariant(unpackVariant(packVariant(second.toVariant(), 77), 77));
    QCOMPARE(third.toVariant(), stored);
}

void TestComments::fileFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QSize>("medium");
    QTest::addColumn<QString>("mediumUrl");
    QTest::addColumn<QSize>("file");
    QTest::addColumn<QString>("fileUrl");
    QTest::addColumn<QVector<int>>("wave");

    QTest::newRow("id only") << QByteArray(R"({"id":4})") << 4 << qint64(0) << QSize(0, 0)
                             << QString() << QSize(0, 0) << QString() << QVector<int>();
    QTest::newRow("medium only")
        << QByteArray(R"({"id":5,"size":1024,"info":{"medium":{"sizes":{"w":320,"h":180},
        "url":"https://f/m.jpg"}}})")
        << 5 << qint64(1024) << QSize(320, 180) << QString("https://f/m.jpg") << QSize(0, 0)
        << QString() << QVector<int>();
    QTest::newRow("both, half sizes")
        << QByteArray(R"({"info":{"medium":{"sizes":{"w":10}},"file":{"sizes":{"h":"9","w":1920},
        "url":"https://f/f.png"}}})")
        << -1 << qint64(0) << QSize(10, 0) << QString() << QSize(1920, 0)
        << QString("https://f/f.png") << QVector<int>();
    QTest::newRow("big size") << QByteArray(R"({"size":3000000000})") << -1 << qint64(0)
                              << QSize(0, 0) << QString() << QSize(0, 0) << QString()
                              << QVector<int>();
    QTest::newRow("size as text, info not object")
        << QByteArray(R"({"size":"1024","info":[1],"audio_wave_form":"1,2"})") << -1 << qint64(0)
        << QSize(0, 0) << QString() << QSize(0, 0) << QString() << QVector<int>();
    QTest::newRow("wave form") << QByteArray(R"({"audio_wave_form":[1,2.5,"3",-4]})") << -1
                               << qint64(0) << QSize(0, 0) << QString() << QSize(0, 0) << QString()
                               << QVector<int>({1, 0, 0, -4});
}

void TestComments::fileFields()
{
    QFETCH(QByteArray, text);
    CommentFile f;
    f.fromJson(QJsonDocument::fromJson(text).object());
    QTEST(f.id(), "id");
    QTEST(f.sizeBytes(), "size");
    QTEST(f.mediumSize(), "medium");
    QTEST(f.mediumUrl(), "mediumUrl");
    QTEST(f.fileSize(), "file");
    QTEST(f.fileUrl(), "fileUrl");
    QTEST(f.audioWaveForm(), "wave");
    QVERIFY(f.mediumSize().isValid());
}

void TestComments::filePreviewReachesTheComment()
{
    Comment c;
    c.fromJson(json(R"({"id":1,"comment_files":[{"id":4,"is_audio":true,"duration":12,
        "file_name":"v.ogg","base_name":"v"},{"id":6}]})"));
    auto *file = qobject_cast<CommentFile *>(c.commentFiles()->entityById(4));
    QVERIFY(file);
    QVERIFY(file->isAudio());
    QCOMPARE(file->duration(), 12);
    QCOMPARE(file->fileName(), QString("v.ogg"));
    QCOMPARE(file->baseName(), QString("v"));
    QSignalSpy fileSpy(file, &EntityBase::dataUpdated);
    QSignalSpy commentSpy(&c, &EntityBase::dataUpdated);
    const QPixmap preview = solidPixmap(Qt::darkGreen);
    file->setPixmap(preview);
    QCOMPARE(fileSpy.count(), 1);
    QCOMPARE(commentSpy.count(), 1);
    QCOMPARE(file->pixmap().toImage(), preview.toImage());
}

void TestComments::fileStoredForm()
{
    CommentFile a;
    a.fromJson(json(R"({"id":8,"file_name":"a.png","size":5})"));
    a.setPixmap(solidPixmap(Qt::red));
    const QVariant form = a.toVariantMap();
    QCOMPARE(form.userType(), int(QMetaType::QJsonObject));
    CommentFile b;
    b.fromVariantMap(form);
    QCOMPARE(b.id(), 8);
    QCOMPARE(b.fileName(), QString("a.png"));
    QCOMPARE(b.sizeBytes(), qint64(5));
    QVERIFY(b.pixmap().isNull());

    a.clear();
    QCOMPARE(a.id(), -1);
    QVERIFY(a.fileName().isEmpty());
    QVERIFY(!a.pixmap().isNull()); // the preview stays
    CommentFile none;
    none.fromJson(QJsonObject{{"file_name", "x"}});
    QCOMPARE(none.id(), -1);
}

TAVO_TEST_MAIN(TestComments)
#include "tst_comments.moc"
