#include "editors/attachablefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <sys/stat.h>

using Kind = AttachableFile::Kind;
Q_DECLARE_METATYPE(AttachableFile::Kind)

// Which local files the editors attach, and how.
class TestAttachableFile : public QObject
{
    Q_OBJECT
private slots:
    void classify_data();
    void classify();

private:
    QTemporaryDir m_dir;
};

void TestAttachableFile::classify_data()
{
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    auto file = [&](const QString &name, qint64 size) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.resize(size); // sparse: no disk is used
        return f.fileName();
    };
    const QString fifo = dir.filePath("pipe.png");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString zero = dir.filePath("x.png");
    QFile::link("/dev/zero", zero);
    const QString dangling = dir.filePath("a.jpg");
    QFile::link(dir.filePath("missing.jpg"), dangling);
    const QString linked = dir.filePath("linked.png");
    QFile::link(file("target.png", 10), linked);

    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("picture") << file("p.png", 10) << Kind::Inline;
    QTest::newRow("capital suffix") << file("P.JPG", 10) << Kind::Inline;
    QTest::newRow("jpeg") << file("p.jpeg", 10) << Kind::Inline;
    QTest::newRow("video") << file("v.Mp4", 10) << Kind::Inline;
    QTest::newRow("link to a picture") << linked << Kind::Inline;
    QTest::newRow("exactly 300 MiB") << file("big.mp4", AttachableFile::maxBytes) << Kind::Inline;
    QTest::newRow("one byte more")
        << file("bigger.mp4", AttachableFile::maxBytes + 1) << Kind::TooBig;
    QTest::newRow("301 MiB") << file("huge.mp4", 301LL * 1024 * 1024) << Kind::TooBig;
    QTest::newRow("suffix merely containing png") << file("a.pngx", 10) << Kind::Other;
    QTest::newRow("png before the last dot") << file("a.png.pdf", 10) << Kind::Other;
    QTest::newRow("no suffix") << file("png", 10) << Kind::Other;
    QTest::newRow("empty file") << file("e.png", 0) << Kind::Inline;
    QTest::newRow("fifo") << fifo << Kind::Unusable;
    QTest::newRow("device behind a picture name") << zero << Kind::Unusable;
    QTest::newRow("dangling link") << dangling << Kind::Unusable;
    QTest::newRow("folder") << m_dir.path() << Kind::Unusable;
    QTest::newRow("missing") << dir.filePath("none.png") << Kind::Unusable;
    QTest::newRow("empty path") << QString() << Kind::Unusable;
}

void TestAttachableFile::classify()
{
    QFETCH(QString, path);
    QFETCH(Kind, kind);
    QCOMPARE(AttachableFile::classify(path), kind);
}

TAVO_TEST_MAIN(TestAttachableFile)
#include "tst_attachablefile.moc"
