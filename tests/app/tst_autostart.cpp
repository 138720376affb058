#include "app/autostart.h"
#include "processrunner.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

// Splits an Exec value the way a desktop does: string escapes first, then the quoting
// rules of the Exec key, then "%%" becomes "%".
static QStringList parseExec(const QString &value)
{
    QString s;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            s += n == 's'   ? QChar(' ')
                 : n == 'n' ? QChar('\n')
                 : n == 't' ? QChar('\t')
                 : n == 'r' ? QChar('\r')
                            : n;
        } else {
            s += value[i];
        }
    }
    QStringList args;
    QString cur;
    bool inQuotes = false, have = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < s.size() && QString("\"`$\\").contains(s[i + 1]))
                cur += s[++i];
            else if (c == '"')
                inQuotes = false;
            else
                cur += c;
        } else if (c == ' ') {
            if (have)
                args << cur;
            cur.clear();
            have = false;
        } else if (c == '"') {
            inQuotes = have = true;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have)
        args << cur;
    for (QString &a : args)
        a.replace("%%", "%");
    return args;
}

static QString execValue(const QString &entryPath)
{
    QFile f(entryPath);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return QString();
}

class TestAutostart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void quoting_data();
    void quoting();
    void enableTwiceDisable();
    void disableWithoutFolder();
    void entryStartsProgramFromPathWithBlanks_data();
    void entryStartsProgramFromPathWithBlanks();
};

void TestAutostart::initTestCase()
{
    QCoreApplication::setApplicationName("Tavo");
}

void TestAutostart::quoting_data()
{
    QTest::addColumn<QString>("arg");
    QTest::newRow("plain") << "/opt/tavo/tavo";
    QTest::newRow("blank") << "/home/a b/tavo";
    QTest::newRow("specials") << "/x/$HOME `q` \"d\" 'e' (1)/a\\b;c&d";
    QTest::newRow("percent") << "/x/100%/tavo";
}

void TestAutostart::quoting()
{
    QFETCH(QString, arg);
    const QString value = Autostart::quoteExecArgument(arg) + " --autostart";
    QCOMPARE(parseExec(value), (QStringList{arg, "--autostart"}));
    if (arg.contains(' '))
        QVERIFY(value.startsWith('"'));
}

void TestAutostart::enableTwiceDisable()
{
    TestHome home;
    const QString dir = home.path() + "/.config/autostart/";
    QVERIFY(QDir(dir).removeRecursively() || !QDir(dir).exists());
    Autostart().setAutostart(true);
    Autostart().setAutostart(true);
    QFile f(dir + "Tavo_app.desktop");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // four lines, each ended
    QCOMPARE(lines[0], QByteArray("[Desktop Entry]"));
    QCOMPARE(lines[1], ("Exec=" + Autostart().execCommand()).toUtf8());
    QCOMPARE(lines[2], QByteArray("Type=Application"));
    QCOMPARE(lines[3], QByteArray("Name=Tavo"));
    f.close();

    QFile old(dir + "Tavo.desktop");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    Autostart().setAutostart(false);
    QVERIFY(!QFile::exists(dir + "Tavo_app.desktop"));
    QVERIFY(!QFile::exists(dir + "Tavo.desktop"));
}

void TestAutostart::disableWithoutFolder()
{
    TestHome home;
    Autostart().setAutostart(false);
    QVERIFY(!QDir(home.path() + "/.config/autostart").exists());
}

void TestAutostart::entryStartsProgramFromPathWithBlanks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("blanks") << "My Apps/Tavo Client";
    QTest::newRow("quotes and dollar") << "it's \"$HOME\" (x) 100%";
}

void TestAutostart::entryStartsProgramFromPathWithBlanks()
{
    QFETCH(QString, folder);
    TestHome home;
    const QString dir = home.path() + "/" + folder;
    QVERIFY(QDir().mkpath(dir));
    const QString program = dir + "/tavo";
    QVERIFY(QFile::copy(QStringLiteral(AUTOSTART_PROBE), program));

    ProcessResult r = runProcess(program, {}, home.environment());
    QVERIFY2(r.started && r.exitCode == 0, r.err.constData());
    const QString entry = home.path() + "/.config/autostart/Tavo_app.desktop";
    QVERIFY(QFile::exists(entry));

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    r = runProcess(validator, {entry}, home.environment());
    QVERIFY2(r.exitCode == 0 && r.out.isEmpty(), (r.out + r.err).constData());

    const QStringList args = parseExec(execValue(entry));
    QCOMPARE(args.value(0), program);
    r = runProcess(args.first(), args.mid(1), home.environment());
    QVERIFY2(r.started && r.exitCode == 0, r.err.constData());
    QFile marker(home.path() + "/autostarted.txt");
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("--autostart"));
}

TAVO_TEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
