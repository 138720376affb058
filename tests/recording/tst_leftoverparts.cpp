// Which hidden ".part" files of a recordings folder count as a killed run's unfinished
// recordings and trims: exactly the names the recorder and the trimmer make, as regular
// files; everything else in the folder stays as it was.
#include "recording/fileplacement.h"
#include "recording/leftoverparts.h"
#include "recording/transcoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include "messagecapture.h"

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestLeftoverParts : public QObject
{
    Q_OBJECT
private slots:
    void onlyOurNamesAreRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        const QString hex = QStringLiteral("0123456789abcdef");
        QTest::newRow("recording") << ".Tavo_1312_2105-" + hex + ".part" << true;
        QTest::newRow("numbered recording") << ".Tavo_1312_2105_12-" + hex + ".part" << true;
        QTest::newRow("trim") << ".trim-" + hex + ".part" << true;
        QTest::newRow("the user's .x.part") << ".x.part" << false;
        QTest::newRow("a browser's download") << "Tavo_1312_2105.mp4.part" << false;
        QTest::newRow("not hidden") << "Tavo_1312_2105-" + hex + ".part" << false;
        QTest::newRow("random part too short") << ".trim-0123456789abcde.part" << false;
        QTest::newRow("random part too long") << ".trim-0123456789abcdef0.part" << false;
        QTest::newRow("upper-case hex") << ".trim-0123456789ABCDEF.part" << false;
        QTest::newRow("another prefix") << ".copy-" + hex + ".part" << false;
        QTest::newRow("another program's prefix") << ".Firefox-" + hex + ".part" << false;
        QTest::newRow("date too short") << ".Tavo_131_2105-" + hex + ".part" << false;
        QTest::newRow("number zero") << ".Tavo_1312_2105_0-" + hex + ".part" << false;
        QTest::newRow("more after the name") << ".trim-" + hex + ".part.bak" << false;
        QTest::newRow("line break at the end") << ".trim-" + hex + ".part\n" << false;
        QTest::newRow("a finished recording") << "Tavo_1312_2105.mp4" << false;
    }

    void onlyOurNamesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, QByteArray(1234, 'x')));
        MessageCapture::clear();
        MessageCapture::install();
        QCOMPARE(LeftoverParts::find(dir.path()), removed ? QStringList{path} : QStringList());
        QCOMPARE(LeftoverParts::remove(LeftoverParts::find(dir.path())), removed ? 1 : 0);
        MessageCapture::uninstall();
        QCOMPARE(QFileInfo::exists(path), !removed);
        QCOMPARE(MessageCapture::count(path + " of 1234 bytes"), removed ? 1 : 0);
    }

    // What the recorder and the trimmer really make is found.
    void namesTheWritersMakeAreFound()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString why;
        const QString recording =
            FilePlacement::createTemporary(dir.path(), QStringLiteral("Tavo_0101_0000_3"), &why);
        const QString trim =
            FilePlacement::createTemporary(dir.path(), Transcoder::temporaryPrefix(), &why);
        QVERIFY2(!recording.isEmpty() && !trim.isEmpty(), qPrintable(why));
        QStringList found = LeftoverParts::find(dir.path());
        found.sort();
        QStringList expected{recording, trim};
        expected.sort();
        QCOMPARE(found, expected);
    }

    // A link, a folder and a file that changed into one of those after the listing are
    // never removed, nor what they point at.
    void onlyRegularFilesAreRemoved()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        QVERIFY(dir.isValid() && elsewhere.isValid());
        const QString hex = QStringLiteral("0123456789abcdef");
        const QString target = elsewhere.filePath(QStringLiteral("video.mp4"));
        QVERIFY(writeFile(target, "data"));
        const QString link = dir.filePath(".trim-" + hex + ".part");
        QVERIFY(QFile::link(target, link));
        const QString folder = dir.filePath(".Tavo_1312_2105-" + hex + ".part");
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(LeftoverParts::find(dir.path()), QStringList());

        const QString file = dir.filePath(".Tavo_1312_2106-" + hex + ".part");
        QVERIFY(writeFile(file, "x"));
        const QStringList found = LeftoverParts::find(dir.path());
        QCOMPARE(found, QStringList{file});
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::link(target, file));
        QCOMPARE(LeftoverParts::remove(found), 0);
        QVERIFY(QFileInfo(file).isSymLink());
        QVERIFY(QFileInfo::exists(target));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void missingFolderListsNothing()
    {
        QCOMPARE(LeftoverParts::find(QStringLiteral("/nonexistent/videos")), QStringList());
        QCOMPARE(LeftoverParts::find(QString()), QStringList());
    }
};

TAVO_TEST_GUILESS_MAIN(TestLeftoverParts)
#include "tst_leftoverparts.moc"
