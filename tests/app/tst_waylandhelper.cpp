#include "app/globals.h"
#include "app/helperrecordstream.h"
#include "app/screengeometry.h"
#include "app/waylandhelper.h"
#include "tracking/uiohookworker.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "testmain.h"
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

// The Wayland input helper: its records, the gate between it and the hook, the checks
// before it runs as the super-user, and whole runs through stand-ins for pkexec and
// the helper in an application folder of the test's own.
namespace {

QStringList messages;
QtMessageHandler previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    messages << text;
    previousHandler(type, context, text);
}

qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}

uiohook_event keyEvent(event_type type, quint16 raw, quint64 time = 0)
{
    uiohook_event e{};
    e.type = type;
    e.time = time;
    e.data.keyboard.keycode = 0x0011; // W
    e.data.keyboard.rawcode = raw;
    return e;
}

uiohook_event mouseEvent(event_type type, quint64 time, int x, int y)
{
    uiohook_event e{};
    e.type = type;
    e.time = time;
    e.data.mouse.x = qint16(x);
    e.data.mouse.y = qint16(y);
    return e;
}

QByteArray keyRecord(event_type type, quint16 raw, quint64 time = 0)
{
    return HelperRecordStream::encode(HelperRecordStream::keyTag, keyEvent(type, raw, time));
}

QByteArray mouseRecord(quint64 time, int x, int y)
{
    return HelperRecordStream::encode(HelperRecordStream::mouseTag,
                                      mouseEvent(EVENT_MOUSE_MOVED, time, x, y));
}

QByteArray chunkFile(const QList<QByteArray> &chunks)
{
    QByteArray out;
    for (const QByteArray &c : chunks) {
        char length[4];
        qToLittleEndian<quint32>(quint32(c.size()), length);
        out.append(length, 4).append(c);
    }
    return out;
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// True when the folder and every folder above it are root's and closed to others.
bool closedUpToRoot(const QString &path)
{
    QString dir = QFileInfo(path).canonicalFilePath();
    if (dir.isEmpty())
        return false;
    for (;;) {
        struct stat st;
        if (stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != 0 ||
            (st.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        if (dir == QLatin1String("/"))
            return true;
        dir = QFileInfo(dir).path();
    }
}

// A folder whose parents may be required to be root's and closed to others: the test's
// home, or /run when the home lies under /tmp (a checkout in /tmp, say).
QString scratchTemplate()
{
    for (const QString &base : {QDir::homePath(), QStringLiteral("/run")}) {
        if (closedUpToRoot(base) && QFileInfo(base).isWritable())
            return base + QStringLiteral("/tavo-scratch-XXXXXX");
    }
    return QDir::homePath() + QStringLiteral("/scratch-XXXXXX");
}

QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

struct GateStep
{
    qint64 now;
    char source; // 'h' the hook, 'w' the helper
    char kind;   // 'k' key, 'm' mouse
    quint64 time;
    bool handled; // helper steps: whether the record reached the handlers
};

} // namespace

Q_DECLARE_METATYPE(QVector<GateStep>)

class TestWaylandHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{scratchTemplate()};
    QString m_appDir;
    QString m_libDir;
    QString m_pkexecLog;
    QString m_helperLog;
    QString m_initialCwd;
    QStringList m_events;
    QList<int> m_scheduled;
    QList<std::function<void()>> m_restarts;

    WaylandHelper *helper() { return Globals::instance()->waylandHelper(); }

    void writeChunks(const QList<QByteArray> &chunks)
    {
        QFile f(m_appDir + "/chunks");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(chunkFile(chunks));
    }

    int pkexecCalls() { return readText(m_pkexecLog).count(QStringLiteral("call\n")); }

    void runHelper()
    {
        const int calls = pkexecCalls();
        const int scheduled = m_scheduled.size();
        Globals::instance()->startWaylandHelper();
        QVERIFY(helper()->hasSharedMemory());
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduled.size() > scheduled, 10000);
        QVERIFY(!helper()->hasSharedMemory());
        QCOMPARE(pkexecCalls(), calls + 1);
    }

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(&captureMessages);
        Globals::instance()->setMonotonicClock(&fakeClock);
        QVERIFY(m_dir.isValid());
        m_appDir = m_dir.path() + "/app";
        m_libDir = m_appDir + "/lib";
        QVERIFY(QDir().mkpath(m_libDir));
        QVERIFY(QDir().mkpath(m_dir.path() + "/bin"));
        QVERIFY(QFile::copy(FAKE_WAYLANDLOGGER, m_libDir + "/waylandlogger"));
        QVERIFY(
            QFile::link(QLibraryInfo::location(QLibraryInfo::LibrariesPath) + "/libQt5Core.so.5",
                        m_libDir + "/libQt5Core.so.5"));
        QVERIFY(QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/pkexec", m_dir.path() + "/bin/pkexec"));
        QString why;
        QVERIFY2(WaylandHelper::isSafeToRunAsRoot(m_libDir + "/waylandlogger", &why),
                 qPrintable(why + " (the test's folders must be root's, closed to others)"));
        m_pkexecLog = m_dir.path() + "/pkexec.log";
        m_helperLog = m_dir.path() + "/helper.log";
        qputenv("PATH", (m_dir.path() + "/bin:").toLocal8Bit() + qgetenv("PATH"));
        qputenv("FAKE_PKEXEC_LOG", m_pkexecLog.toLocal8Bit());
        qputenv("FAKE_WL_LOG", m_helperLog.toLocal8Bit());
        qputenv("FAKE_WL_KEY", (m_appDir + "/virtualDisplay").toLocal8Bit());
        qputenv("FAKE_WL_OUTPUT", (m_appDir + "/chunks").toLocal8Bit());
        // The main process runs in its application folder.
        m_initialCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_appDir));

        QVERIFY(qEnvironmentVariable("XDG_SESSION_TYPE").contains("wayland"));
        Globals::instance()->setWayland(true);
        helper()->setApplicationDir(m_appDir);
        helper()->setScheduler([this](int ms, std::function<void()> fn) {
            m_scheduled << ms;
            m_restarts << fn;
        });

        UiohookWorker *worker = UiohookWorker::instance();
        connect(
            worker, &UiohookWorker::keyPressed, this,
            [this](qint8, const QString &key) { m_events << "press " + key; },
            Qt::DirectConnection);
        connect(
            worker, &UiohookWorker::keyReleased, this,
            [this](const QString &key) { m_events << "release " + key; }, Qt::DirectConnection);
        connect(
            worker, &UiohookWorker::mouseMoved, this,
            [this](QPoint p) { m_events << QStringLiteral("move %1,%2").arg(p.x()).arg(p.y()); },
            Qt::DirectConnection);
    }

    void init()
    {
        m_events.clear();
        messages.clear();
        UiohookWorker::instance()->hook_stop(); // no key held
        // Far from every silence of earlier steps.
        fakeNow += 1000000;
    }

    void cleanupTestCase() { QDir::setCurrent(m_initialCwd); }

    // The bytes as they lie on the pipe, built by hand.
    void recordLayout()
    {
        QByteArray bytes(44, '\0');
        const char head[] = {0x00, 0x00, 0x1C, 0x09}; // 7177, big-endian
        bytes.replace(0, 4, head, 4);
        bytes[4] = 10;          // type: dragged
        bytes[12] = char(0x88); // time
        bytes[13] = 0x13;       // 0x1388 = 5000
        bytes[20] = 0x01;       // mask 0x0101
        bytes[21] = 0x01;
        bytes[24] = 2;                                  // button
        bytes[26] = 1;                                  // clicks
        bytes[28] = char(0xFF), bytes[29] = char(0xFF); // x = -1
        bytes[30] = 0x10;                               // y = 16
        HelperRecordStream stream;
        const auto records = stream.feed(bytes);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].tag, 7177);
        const uiohook_event &e = records[0].event;
        QCOMPARE(int(e.type), int(EVENT_MOUSE_DRAGGED));
        QCOMPARE(e.time, quint64(5000));
        QCOMPARE(e.mask, quint16(0x0101));
        QCOMPARE(e.data.mouse.button, quint16(2));
        QCOMPARE(e.data.mouse.clicks, quint16(1));
        QCOMPARE(e.data.mouse.x, qint16(-1));
        QCOMPARE(e.data.mouse.y, qint16(16));
        QCOMPARE(HelperRecordStream::encode(7177, e), bytes);

        uiohook_event wheel{};
        wheel.type = EVENT_MOUSE_WHEEL;
        wheel.data.wheel.x = -5;
        wheel.data.wheel.y = 7;
        wheel.data.wheel.type = WHEEL_BLOCK_SCROLL;
        wheel.data.wheel.amount = 3;
        wheel.data.wheel.rotation = -2;
        wheel.data.wheel.direction = WHEEL_VERTICAL_DIRECTION;
        const QByteArray w = HelperRecordStream::encode(7177, wheel);
        QCOMPARE(w.at(4 + 26), char(WHEEL_BLOCK_SCROLL));
        QCOMPARE(qFromLittleEndian<qint16>(w.constData() + 4 + 30), qint16(-2));
        const uiohook_event back = stream.feed(w).at(0).event;
        QCOMPARE(back.data.wheel.rotation, qint16(-2));
        QCOMPARE(back.data.wheel.amount, quint16(3));
        QCOMPARE(back.data.wheel.direction, quint8(WHEEL_VERTICAL_DIRECTION));
        QCOMPARE(back.data.wheel.x, qint16(-5));

        // Bytes that start no record give none; what cannot start one is let go.
        QByteArray garbage(44, char(0xAB));
        QVERIFY(stream.feed(garbage).isEmpty());
        QCOMPARE(stream.pendingBytes(), 43);
    }

    // Stray bytes put the stream out of step: it finds the next record and goes on.
    void strayBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("skipped");
        const QByteArray press = keyRecord(EVENT_KEY_PRESSED, 5);
        const QByteArray release = keyRecord(EVENT_KEY_RELEASED, 5);
        const QByteArray move = mouseRecord(80000, 11, 22);
        const QStringList all{"press", "move", "release"};
        QTest::newRow("one byte before") << QByteArray(1, 'x') + press + move + release << all << 1;
        QTest::newRow("one byte between")
            << press + QByteArray(1, '\0') + move + release << all << 1;
        QTest::newRow("43 bytes between")
            << press + QByteArray(43, char(0xAB)) + move + release << all << 43;
        QTest::newRow("a cut record between")
            << press + move.left(30) + move + release << all << 30;
        QTest::newRow("the start of a tag before")
            << press + QByteArray("\x00\x00\x04", 3) + move + release << all << 3;
        // A key tag never carries a pointer event, nor the other way round.
        uiohook_event swapped = mouseEvent(EVENT_MOUSE_MOVED, 1, 2, 3);
        QTest::newRow("key tag with a pointer event")
            << press + HelperRecordStream::encode(HelperRecordStream::keyTag, swapped) + release
            << QStringList{"press", "release"} << 44;
        QTest::newRow("pointer tag with a key event")
            << press +
                   HelperRecordStream::encode(HelperRecordStream::mouseTag,
                                              keyEvent(EVENT_KEY_PRESSED, 9)) +
                   release
            << QStringList{"press", "release"} << 44;
    }

    void strayBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, events);
        QFETCH(int, skipped);
        HelperRecordStream stream;
        QStringList seen;
        for (const auto &r : stream.feed(bytes))
            seen << (r.event.type == EVENT_KEY_PRESSED    ? "press"
                     : r.event.type == EVENT_KEY_RELEASED ? "release"
                                                          : "move");
        QCOMPARE(seen, events);
        QCOMPARE(stream.skippedBytes(), qint64(skipped));
        QCOMPARE(stream.pendingBytes(), 0);
        QCOMPARE(messages.filter("wayland helper: unknown record tag").size(), 1);
    }

    // Random bytes with valid records between, in reads of every size: each record
    // comes out once, in order; the loss is logged once.
    void randomBytesBetweenRecords_data()
    {
        QTest::addColumn<int>("maxRead");
        QTest::newRow("whole") << 1;
        QTest::newRow("reads up to 7 bytes") << 7;
        QTest::newRow("reads up to 100 bytes") << 100;
        QTest::newRow("reads up to 4096 bytes") << 4096;
    }

    void randomBytesBetweenRecords()
    {
        QFETCH(int, maxRead);
        QRandomGenerator random(20261215);
        QByteArray bytes;
        QVector<quint16> sent;
        for (quint16 raw = 1; raw <= 300; ++raw) {
            bytes += randomBytes(random, int(random.bounded(1, 200)));
            bytes += keyRecord(EVENT_KEY_PRESSED, raw);
            sent << raw;
        }
        bytes += randomBytes(random, 20);
        HelperRecordStream stream;
        QVector<quint16> received;
        for (int at = 0; at < bytes.size();) {
            const int n = maxRead == 1 ? bytes.size() : int(random.bounded(1, maxRead + 1));
            for (const auto &r : stream.feed(bytes.mid(at, n)))
                received << r.event.data.keyboard.rawcode;
            at += n;
        }
        QCOMPARE(received, sent);
        QVERIFY(stream.pendingBytes() < HelperRecordStream::recordSize);
        QCOMPARE(messages.filter("wayland helper: unknown record tag").size(), 1);
        stream.clear();
        QCOMPARE(stream.skippedBytes(), qint64(0));
    }

    void framing_data()
    {
        QTest::addColumn<QList<int>>("cuts"); // chunk sizes over three records
        QTest::addColumn<QList<int>>("perChunk");
        QTest::addColumn<int>("pending");
        QTest::newRow("all at once") << QList<int>{132} << QList<int>{3} << 0;
        QTest::newRow("one each") << QList<int>{44, 44, 44} << QList<int>{1, 1, 1} << 0;
        QTest::newRow("split in two") << QList<int>{20, 112} << QList<int>{0, 3} << 0;
        QTest::newRow("split across three reads")
            << QList<int>{50, 30, 52} << QList<int>{1, 0, 2} << 0;
        QTest::newRow("byte by byte at the seam")
            << QList<int>{43, 1, 88} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("last one partial") << QList<int>{100} << QList<int>{2} << 12;
        QTest::newRow("nothing") << QList<int>{0} << QList<int>{0} << 0;
    }

    void framing()
    {
        QFETCH(QList<int>, cuts);
        QFETCH(QList<int>, perChunk);
        QFETCH(int, pending);
        const QByteArray all = keyRecord(EVENT_KEY_PRESSED, 1) + mouseRecord(7, 3, 4) +
                               keyRecord(EVENT_KEY_RELEASED, 1);
        HelperRecordStream stream;
        QList<qint32> tags;
        int at = 0;
        for (int i = 0; i < cuts.size(); ++i) {
            const auto records = stream.feed(all.mid(at, cuts[i]));
            at += cuts[i];
            QCOMPARE(records.size(), perChunk[i]);
            for (const auto &r : records)
                tags << r.tag;
        }
        QCOMPARE(stream.pendingBytes(), pending);
        const QList<qint32> order{1243, 7177, 1243};
        QCOMPARE(tags, order.mid(0, tags.size()));
    }

    // Steps in order: the hook's events set the gate, the helper's records pass it or not.
    void gate_data()
    {
        QTest::addColumn<QVector<GateStep>>("steps");
        QTest::newRow("quiet hook lets the helper's mouse in")
            << QVector<GateStep>{{0, 'h', 'm', 5000, false}, {0, 'w', 'm', 6001, true}};
        QTest::newRow("too soon: rejected and silenced, accepted after the silence")
            << QVector<GateStep>{{0, 'h', 'm', 5000, false},
                                 {0, 'w', 'm', 5800, false},
                                 {1999, 'w', 'm', 6001, false},
                                 {1999, 'w', 'k', 6001, false},
                                 {2000, 'w', 'm', 6001, true}};
        QTest::newRow("the window's end is still the hook's")
            << QVector<GateStep>{{0, 'h', 'm', 5000, false}, {2000, 'w', 'm', 6000, false}};
        QTest::newRow("hook keys silence the helper for 2000 ms")
            << QVector<GateStep>{{0, 'h', 'k', 0, false},
                                 {1999, 'w', 'k', 0, false},
                                 {1999, 'w', 'm', 900000, false},
                                 {2000, 'w', 'k', 0, true},
                                 {2000, 'w', 'm', 900000, true}};
        QTest::newRow("helper keys pass no mouse gate")
            << QVector<GateStep>{{0, 'h', 'm', 5000, false}, {0, 'w', 'k', 5100, true}};
        QTest::newRow("times are unsigned 64-bit")
            << QVector<GateStep>{{0, 'h', 'm', quint64(1) << 40, false},
                                 {0, 'w', 'm', (quint64(1) << 40) + 1000, false},
                                 {2000, 'w', 'm', (quint64(1) << 40) + 1001, true}};
    }

    void gate()
    {
        QFETCH(QVector<GateStep>, steps);
        Globals *g = Globals::instance();
        const qint64 base = fakeNow;
        quint16 raw = 1;
        for (const GateStep &step : steps) {
            fakeNow = base + step.now;
            if (step.source == 'h') {
                if (step.kind == 'k')
                    g->suppressHelperInput();
                else
                    g->mouseEventGate(step.time, 0);
                continue;
            }
            const int before = m_events.size();
            helper()->handleOutput(step.kind == 'k' ? keyRecord(EVENT_KEY_PRESSED, raw++, step.time)
                                                    : mouseRecord(step.time, 10, 20));
            QCOMPARE(m_events.size() - before, step.handled ? 1 : 0);
        }
    }

    void safeToRunAsRoot_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("safe");
        QTest::newRow("root, 0755") << 0 << 0755 << false << true;
        QTest::newRow("root, linked") << 0 << 0755 << true << true;
        QTest::newRow("another user") << 65534 << 0755 << false << false;
        QTest::newRow("writable by others") << 0 << 0757 << false << false;
        QTest::newRow("writable by the group") << 0 << 0775 << false << false;
        QTest::newRow("missing") << -1 << 0 << false << false;
    }

    void safeToRunAsRoot()
    {
        QFETCH(int, owner);
        QFETCH(int, mode);
        QFETCH(bool, linked);
        QFETCH(bool, safe);
        if (geteuid() != 0)
            QSKIP("giving files to other owners needs root (the CI runs as root)");
        QTemporaryDir dir(scratchTemplate());
        const QString file = dir.path() + "/tool";
        if (owner >= 0) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QCOMPARE(chown(QFile::encodeName(file).constData(), uid_t(owner), gid_t(owner)), 0);
            QCOMPARE(chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        }
        QString path = file;
        if (linked) {
            path = dir.path() + "/link";
            QVERIFY(QFile::link(file, path));
        }
        QString why;
        QCOMPARE(WaylandHelper::isSafeToRunAsRoot(path, &why), safe);
        QCOMPARE(why.isEmpty(), safe);
    }

    void unsafeFilesNeverStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("helper of another user") << "waylandlogger" << true;
        QTest::newRow("helper writable by others") << "waylandlogger" << false;
        QTest::newRow("preloaded library of another user") << "libQt5Core.so.5" << true;
        QTest::newRow("preloaded library writable by others") << "libQt5Core.so.5" << false;
    }

    void unsafeFilesNeverStart()
    {
        QFETCH(QString, file);
        QFETCH(bool, otherOwner);
        const QString path = m_libDir + "/" + file;
        const QString saved = m_libDir + "/saved";
        QVERIFY(QFile::rename(path, saved));
        QVERIFY(QFile::copy(saved, path)); // a real copy, also of the linked library
        const QByteArray name = QFile::encodeName(path);
        if (otherOwner)
            QCOMPARE(chown(name.constData(), 65534, 65534), 0);
        else
            QCOMPARE(chmod(name.constData(), 0757), 0);
        const int calls = pkexecCalls();
        Globals::instance()->startWaylandHelper();
        QVERIFY(!helper()->hasSharedMemory());
        QVERIFY(!helper()->isProcessRunning());
        QTest::qWait(100);
        QCOMPARE(pkexecCalls(), calls);
        QCOMPARE(messages.filter("wayland helper not started: " + path).size(), 1);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(saved, path));
    }

    void nothingOutsideWayland()
    {
        Globals::instance()->setWayland(false);
        Globals::instance()->startWaylandHelper();
        QVERIFY(!helper()->hasSharedMemory());
        Globals::instance()->setWayland(true);
    }

    // The key file of the block cannot be made: the working folder is gone.
    void sharedMemoryCannotBeCreated()
    {
        QTemporaryDir gone;
        QVERIFY(QDir::setCurrent(gone.path()));
        QVERIFY(gone.remove());
        const int calls = pkexecCalls();
        Globals::instance()->startWaylandHelper();
        QVERIFY(QDir::setCurrent(m_appDir));
        QVERIFY(!helper()->hasSharedMemory());
        QVERIFY(!helper()->isProcessRunning());
        QCOMPARE(messages.filter(QRegularExpression("^wayland shared memory ")).size(), 1);
        QCOMPARE(pkexecCalls(), calls);
        QVERIFY(m_scheduled.isEmpty());
    }

    void recordsReachTheHandlersInOrder()
    {
        Globals::instance()->mouseEventGate(0, 0); // the hook's last mouse long ago
        const QByteArray split = mouseRecord(90000, 33, 44);
        writeChunks({keyRecord(EVENT_KEY_PRESSED, 5) + mouseRecord(80000, 11, 22) +
                         keyRecord(EVENT_KEY_RELEASED, 5),
                     split.left(20), split.mid(20) + keyRecord(EVENT_KEY_PRESSED, 6),
                     QByteArray(44, char(0xAB)) + keyRecord(EVENT_KEY_RELEASED, 6)});
        runHelper();
        QCOMPARE(m_events, QStringList({"press W", "move 11,22", "release W", "move 33,44",
                                        "press W", "release W"}));

        const QString log = readText(m_pkexecLog);
        // Started by the paths the links lead to.
        const QString preload = QFileInfo(m_libDir + "/libQt5Core.so.5").canonicalFilePath();
        QVERIFY(preload != m_libDir + "/libQt5Core.so.5");
        QCOMPARE(log, QStringLiteral("call\narg=sudo\narg=LD_PRELOAD=%3\n"
                                     "arg=%1/waylandlogger\nld=%1\nplugins=%2/plugins\npwd=%1\n")
                          .arg(m_libDir, m_appDir, preload));
        const QRect r = availableDesktopGeometry();
        QVERIFY(r.isValid());
        QCOMPARE(readText(m_helperLog), QStringLiteral("rect=%1,%2,%3,%4\n")
                                            .arg(r.left())
                                            .arg(r.top())
                                            .arg(r.right())
                                            .arg(r.bottom()));
        QCOMPARE(m_scheduled, QList<int>{10000});
        QCOMPARE(messages.filter(QRegularExpression("^wayland shared memory finished 0 ")).size(),
                 1);
        // The helper saw the pointer last.
        QCOMPARE(cursorPos(), QPoint(33, 44));
        Globals::instance()->mouseEventGate(100000, 0);
        QCOMPARE(cursorPos(), QCursor::pos());
    }

    // The restart, a helper that writes nothing and one that floods garbage.
    void restartAfterTheEnd()
    {
        writeChunks({});
        m_restarts.takeLast()();
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduled.size() == 2, 10000);
        QCOMPARE(pkexecCalls(), 2);
        QVERIFY(m_events.isEmpty());

        writeChunks({QByteArray(44 * 5000, char(0xAB)), keyRecord(EVENT_KEY_PRESSED, 7)});
        m_restarts.takeLast()();
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduled.size() == 3, 10000);
        QCOMPARE(m_events, QStringList{"press W"});
        QCOMPARE(m_scheduled, QList<int>({10000, 10000, 10000}));
    }

    void rectangleRewritten()
    {
        qputenv("FAKE_WL_PAUSE_MS", "3000");
        writeChunks({QByteArray()});
        Globals::instance()->startWaylandHelper();
        QVERIFY(helper()->hasSharedMemory());
        helper()->setRectSource([] { return QRect(-100, 20, 300, 400); });
        emit QGuiApplication::primaryScreen()->virtualGeometryChanged(QRect());
        QSharedMemory block;
        block.setNativeKey(m_appDir + "/virtualDisplay");
        QVERIFY(block.attach(QSharedMemory::ReadOnly));
        const char *d = static_cast<const char *>(block.constData());
        QCOMPARE(block.size(), 16);
        QCOMPARE(qFromLittleEndian<qint32>(d), -100);
        QCOMPARE(qFromLittleEndian<qint32>(d + 4), 20);
        QCOMPARE(qFromLittleEndian<qint32>(d + 8), 199);
        QCOMPARE(qFromLittleEndian<qint32>(d + 12), 419);
        block.detach();
        helper()->setRectSource(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduled.size() == 4, 10000);
        qunsetenv("FAKE_WL_PAUSE_MS");
        // The connection went with the block.
        emit QGuiApplication::primaryScreen()->virtualGeometryChanged(QRect());
        QVERIFY(!helper()->hasSharedMemory());
    }

    // The folders above the file count too, those of the path as given as well as those a
    // link leads through; links are followed once, and the answer is the path they lead to.
    void foldersAboveTheFile_data()
    {
        QTest::addColumn<QString>("folderChange"); // what is done to <dir>/a
        QTest::addColumn<QString>("linkFolder");   // where a link to the file lies, if any
        QTest::addColumn<QString>("openFolder");   // the folder named as unfit
        QTest::newRow("closed folders") << ""
                                        << ""
                                        << "";
        QTest::newRow("folder writable by others") << "0757"
                                                   << ""
                                                   << "a";
        QTest::newRow("folder writable by the group") << "0775"
                                                      << ""
                                                      << "a";
        QTest::newRow("folder open to all, sticky") << "1777"
                                                    << ""
                                                    << "a";
        QTest::newRow("folder of another user") << "owner"
                                                << ""
                                                << "a";
        QTest::newRow("link in a closed folder to a closed file") << ""
                                                                  << "closed"
                                                                  << "";
        QTest::newRow("link in an open folder to a closed file") << ""
                                                                 << "open"
                                                                 << "open";
        QTest::newRow("link below an open folder") << ""
                                                   << "open/closed"
                                                   << "open";
        QTest::newRow("link in a closed folder to an open one") << "0757"
                                                                << "closed"
                                                                << "a";
        QTest::newRow("chain of links through an open folder") << ""
                                                               << "closed>open"
                                                               << "open";
    }

    void foldersAboveTheFile()
    {
        QFETCH(QString, folderChange);
        QFETCH(QString, linkFolder);
        QFETCH(QString, openFolder);
        const bool safe = openFolder.isEmpty();
        if (geteuid() != 0)
            QSKIP("giving folders to other owners needs root (the CI runs as root)");
        QTemporaryDir dir(scratchTemplate());
        QString why;
        const QString folder = dir.path() + "/a/b";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy("/bin/true", folder + "/tool"));
        QVERIFY(QFile::setPermissions(folder + "/tool", QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::ExeOther));
        const QByteArray a = QFile::encodeName(dir.path() + "/a");
        if (folderChange == "owner")
            QCOMPARE(chown(a.constData(), 65534, 65534), 0);
        else if (!folderChange.isEmpty())
            QCOMPARE(chmod(a.constData(), mode_t(folderChange.toUInt(nullptr, 8))), 0);
        QVERIFY(QDir().mkpath(dir.path() + "/open/closed"));
        QVERIFY(QDir().mkpath(dir.path() + "/closed"));
        QCOMPARE(chmod(QFile::encodeName(dir.path() + "/open").constData(), 0777), 0);
        QString path = folder + "/tool";
        if (linkFolder == "closed>open") {
            // closed/tool -> open/tool -> the file
            QVERIFY(QFile::link(folder + "/tool", dir.path() + "/open/tool"));
            path = dir.path() + "/closed/tool";
            QVERIFY(QFile::link(dir.path() + "/open/tool", path));
        } else if (!linkFolder.isEmpty()) {
            path = dir.path() + "/" + linkFolder + "/tool";
            QVERIFY(QFile::link(folder + "/tool", path));
        }
        const QString resolved = WaylandHelper::resolveSafeToRunAsRoot(path, &why);
        QCOMPARE(resolved.isEmpty(), !safe);
        QCOMPARE(why.isEmpty(), safe);
        if (safe)
            QCOMPARE(resolved, QFileInfo(folder + "/tool").canonicalFilePath());
        else
            QVERIFY2(why.startsWith(dir.path() + "/" + openFolder + " "), qPrintable(why));
        QCOMPARE(chmod(a.constData(), 0755), 0);
    }

    // The helper's folder holds links to root's files elsewhere: the links' targets are
    // what pkexec is given, never the links.
    void linksAreStartedResolved()
    {
        const QString real = m_dir.path() + "/real";
        QVERIFY(QDir().mkpath(real));
        const QString helperFile = m_libDir + "/waylandlogger";
        QVERIFY(QFile::rename(helperFile, real + "/waylandlogger"));
        QVERIFY(QFile::link(real + "/waylandlogger", helperFile));
        QFile::remove(m_pkexecLog);
        writeChunks({keyRecord(EVENT_KEY_PRESSED, 8)});
        runHelper();
        QCOMPARE(m_events, QStringList{"press W"});
        const QString preload = QFileInfo(m_libDir + "/libQt5Core.so.5").canonicalFilePath();
        QVERIFY(!preload.isEmpty());
        QCOMPARE(readText(m_pkexecLog),
                 QStringLiteral("call\narg=sudo\narg=LD_PRELOAD=%1\narg=%2/waylandlogger\n"
                                "ld=%3\nplugins=%4/plugins\npwd=%3\n")
                     .arg(preload, real, m_libDir, m_appDir));
        QVERIFY(QFile::remove(helperFile));
        QVERIFY(QFile::rename(real + "/waylandlogger", helperFile));
    }

    // Whoever can write the helper's folder could point its links at any program of
    // root's: a folder open to others is refused, whatever the links lead to.
    void linksInAnOpenFolderNeverStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::newRow("helper linked to a root program") << "waylandlogger"
                                                         << "/bin/true";
        QTest::newRow("preloaded library linked to a root library")
            << "libQt5Core.so.5"
            << QLibraryInfo::location(QLibraryInfo::LibrariesPath) + "/libQt5Core.so.5";
    }

    void linksInAnOpenFolderNeverStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        const QString path = m_libDir + "/" + file;
        const QString saved = m_dir.path() + "/saved";
        QVERIFY(QFile::rename(path, saved));
        QVERIFY(QFile::link(target, path));
        QCOMPARE(chmod(QFile::encodeName(m_libDir).constData(), 0777), 0);
        const int calls = pkexecCalls();
        Globals::instance()->startWaylandHelper();
        QVERIFY(!helper()->hasSharedMemory());
        QVERIFY(!helper()->isProcessRunning());
        QTest::qWait(100);
        QCOMPARE(pkexecCalls(), calls);
        QCOMPARE(
            messages.filter("wayland helper not started: " + m_libDir + " is writable by others")
                .size(),
            1);
        QCOMPARE(chmod(QFile::encodeName(m_libDir).constData(), 0755), 0);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(saved, path));
    }

    // Last: a refusal holds for the rest of the run.
    void refusedAuthorisationAskedOnce()
    {
        qputenv("FAKE_PKEXEC_EXIT", "126");
        const int calls = pkexecCalls();
        const int scheduled = m_scheduled.size();
        Globals::instance()->startWaylandHelper();
        QTRY_VERIFY(!helper()->hasSharedMemory());
        QTRY_VERIFY(helper()->isAuthorisationRefused());
        QCOMPARE(m_scheduled.size(), scheduled);
        Globals::instance()->startWaylandHelper();
        QVERIFY(!helper()->hasSharedMemory());
        QTest::qWait(200);
        QCOMPARE(pkexecCalls(), calls + 1);
        qunsetenv("FAKE_PKEXEC_EXIT");
    }
};

TAVO_TEST_MAIN(TestWaylandHelper)
#include "tst_waylandhelper.moc"
