#include "programdriver.h"

#include "processrunner.h"
#include "programhome.h"
#include "standinservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <cmath>

ProgramDriver::ProgramDriver(QObject *parent) : QObject(parent)
{
    m_bin = m_dir.path() + "/bin";
    QDir().mkpath(m_bin);
    QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/xdg-open", m_bin + "/xdg-open");
    m_openLog = m_dir.path() + "/opened.txt";
}

ProgramDriver::~ProgramDriver() = default;

QProcess *ProgramDriver::start(ProgramHome &home, const StandInService &service,
                               const QStringList &args, const QStringList &wrapper)
{
    QDir().mkpath(home.home().appDataDir());
    {
        QSettings ini(home.home().appDataDir() + "/config.ini", QSettings::IniFormat);
        ini.setValue("api_url", service.apiBaseUrl());
        ini.setValue("socket_url", service.origin());
    }
    QProcessEnvironment env = home.environment();
    env.insert("PATH", m_bin + ":" + env.value("PATH"));
    env.insert("FAKE_XDG_OPEN_LOG", m_openLog);
    auto *p = new QProcess(this);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (wrapper.isEmpty())
        p->start(tavoExecutable(), args);
    else
        p->start(wrapper.first(), wrapper.mid(1) + QStringList{tavoExecutable()} + args);
    connect(this, &QObject::destroyed, p, [p] { p->kill(); });
    return p;
}

QString ProgramDriver::xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess("xdotool", args, QProcessEnvironment::systemEnvironment(), 5000);
    return QString::fromUtf8(r.out).trimmed();
}

QString ProgramDriver::windowOf(QProcess *p, int timeoutMs)
{
    return windowOf(p->processId(), timeoutMs);
}

QString ProgramDriver::windowOf(qint64 pid, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < scaledMs(timeoutMs)) {
        const QString ids =
            xdotool({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "Tavo"});
        if (!ids.isEmpty())
            return ids.split('\n').last();
        QTest::qWait(20);
    }
    return QString();
}

// Keys go to the focus: Qt ignores events sent to a window.
void ProgramDriver::type(const QString &text)
{
    xdotool({"type", "--delay", "5", text});
}

void ProgramDriver::key(const QString &name)
{
    xdotool({"key", name});
}

void ProgramDriver::clickAt(const QString &window, int x, int y)
{
    xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

QString ProgramDriver::windowName(const QString &window)
{
    return xdotool({"getwindowname", window});
}

QString ProgramDriver::windowNamed(QProcess *p, const QString &text, int timeoutMs)
{
    return windowNamed(p->processId(), text, timeoutMs);
}

QString ProgramDriver::windowNamed(qint64 pid, const QString &text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    do {
        const QString ids =
            xdotool({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "Tavo"});
        for (const QString &id : ids.split('\n', Qt::SkipEmptyParts))
            if (windowName(id).contains(text))
                return id;
        QTest::qWait(50);
    } while (t.elapsed() < scaledMs(timeoutMs));
    return QString();
}

QImage ProgramDriver::grab(const QString &window)
{
    const QString file = m_dir.path() + "/shot.png";
    QFile::remove(file);
    runProcess("import", {"-window", window, file}, QProcessEnvironment::systemEnvironment(),
               10000);
    return QImage(file);
}

QStringList ProgramDriver::windowsOf(QProcess *p)
{
    return xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId()),
                    "--classname", "^tavo$"})
        .split('\n', Qt::SkipEmptyParts);
}

QString ProgramDriver::newWindowOf(QProcess *p, const QStringList &known, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    do {
        const QStringList ids = windowsOf(p);
        for (int i = ids.size() - 1; i >= 0; --i)
            if (!known.contains(ids.at(i)))
                return ids.at(i);
        QTest::qWait(50);
    } while (t.elapsed() < timeoutMs);
    return QString();
}

QRect ProgramDriver::colourBounds(const QImage &img, QRgb colour)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == colour)
                r |= QRect(x, y, 1, 1);
    return r;
}

// The highlighted entry is the band of rows whose middle half shows more of the
// highlight than of white (its text's smoothed edges are neither).
QRect ProgramDriver::menuEntry(const QImage &menu, int marked, int wanted)
{
    const QRgb highlight = qRgb(0xec, 0xec, 0xec);
    const int from = menu.width() / 4, to = menu.width() * 3 / 4;
    int top = -1, bottom = -1;
    for (int y = 0; y < menu.height(); ++y) {
        int lit = 0, white = 0;
        for (int x = from; x < to; ++x) {
            lit += menu.pixel(x, y) == highlight;
            white += menu.pixel(x, y) == qRgb(255, 255, 255);
        }
        if (lit > white && lit * 8 > to - from) {
            if (top < 0)
                top = y;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    if (top < 0)
        return QRect();
    int left = from, right = to;
    while (left > 0 && menu.pixel(left - 1, top) == highlight)
        --left;
    while (right < menu.width() - 1 && menu.pixel(right + 1, top) == highlight)
        ++right;
    const int height = bottom - top + 1;
    return QRect(left, top + (wanted - marked) * height, right - left + 1, height);
}

int ProgramDriver::metric(ProgramHome &home, int n)
{
    // The run that wrote the log last: a restart may have changed the size.
    QRegularExpressionMatch m;
    QRegularExpressionMatchIterator it =
        QRegularExpression("Font size:\\s+(\\d+)\\s*px").globalMatch(home.log());
    while (it.hasNext())
        m = it.next();
    if (!m.hasMatch())
        qFatal("no font size in the log");
    const int px = m.captured(1).toInt();
    return int(std::floor(n * px / 15.0 + 0.5));
}

namespace {
// A row inside a white box (a card, the hint): next to none of its middle half shows
// the list's background, the colour most of the middle column has.
const QRgb createButtonBlue = qRgb(0x38, 0x6a, 0xb3);

bool boxedRow(const QImage &img, int y, QRgb background)
{
    int bare = 0;
    const int from = img.width() / 4, to = img.width() * 3 / 4;
    for (int x = from; x < to; ++x)
        bare += img.pixel(x, y) == background;
    return bare * 20 < to - from;
}

bool holdsColour(const QImage &img, int y, QRgb colour)
{
    for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == colour)
            return true;
    return false;
}

QRgb listBackground(const QImage &img)
{
    // The cards and the new-ticket form are white; the list between them is not.
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb pixel = img.pixel(img.width() / 2, y);
        if (pixel != qRgb(255, 255, 255))
            ++counts[pixel];
    }
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return best;
}
} // namespace

// The hint above the filters is a box too, but a lower one. The new-ticket form is a box
// with its blue Create button; it is no card.
QRect ProgramDriver::firstCard(const QImage &img, int minHeight)
{
    const QRgb bg = listBackground(img);
    int start = -1;
    bool button = false;
    for (int y = 0; y < img.height(); ++y) {
        const bool white = boxedRow(img, y, bg);
        if (white && start < 0) {
            start = y;
            button = false;
        }
        if (white)
            button = button || holdsColour(img, y, createButtonBlue);
        if (!white && start >= 0) {
            if (start > 0 && y - start >= minHeight && !button)
                return QRect(img.width() / 4, start, img.width() / 2, y - start);
            start = -1;
        }
    }
    return QRect();
}

QRect ProgramDriver::settledFirstCard(const QString &window, int minHeight, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QRect last;
    do {
        const QRect card = firstCard(grab(window), minHeight);
        if (!card.isNull() && card == last)
            return card;
        last = card;
        QTest::qWait(300);
    } while (t.elapsed() < scaledMs(timeoutMs));
    return QRect();
}

namespace {

// The processes started by pid, and theirs.
QList<qint64> processTree(qint64 pid)
{
    QList<qint64> tree{pid};
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().trimmed().split(' ')) {
            if (child.toLongLong() > 0)
                tree << processTree(child.toLongLong());
        }
    }
    return tree;
}

// What a program that does not end is doing: its log's end and every thread's stack.
void reportStuck(const ProgramHome &home, QProcess *p)
{
    qWarning().noquote() << "the program's log ends with:\n" << home.log().right(4000);
    if (p->state() == QProcess::NotRunning)
        return;
    for (qint64 pid : processTree(p->processId())) {
        const ProcessResult stacks =
            runProcess(QStringLiteral("gdb"),
                       {"-p", QString::number(pid), "-batch", "-nx", "-ex",
                        "thread apply all bt 25"},
                       QProcessEnvironment::systemEnvironment(), 60000);
        qWarning().noquote() << "threads of process" << pid << ":\n"
                             << QString::fromLocal8Bit(stacks.out).right(30000);
    }
}

} // namespace

bool ProgramDriver::quit(ProgramHome &home, QProcess *p, int expectedCode)
{
    // Generous: a loaded machine finishes a recording or an upload slowly, and a program
    // that ends in time ends the wait at once.
    // A message the running instance does not take within its 100 ms is lost, and the
    // second instance still ends with 0 (a loaded machine may hold either side that long):
    // then it is sent again, as a user would.
    const QString notTaken = QStringLiteral("did not take the message");
    ProcessResult sent;
    for (int attempt = 1;; ++attempt) {
        const int lostBefore = home.log().count(notTaken);
        sent = runProcess(tavoExecutable(), {"--quit"}, home.environment(), scaledMs(30000));
        if (!endedWith(sent, 0, "the program started with --quit")) {
            reportStuck(home, p);
            return false;
        }
        const bool lost = (sent.out + sent.err).contains(notTaken.toUtf8()) ||
                          home.log().count(notTaken) > lostBefore;
        if (!lost || attempt == 5)
            break;
        qWarning("the quit message was not taken (attempt %d); sent again", attempt);
    }
    if (p->state() != QProcess::NotRunning && !p->waitForFinished(scaledMs(30000))) {
        qWarning().noquote() << "the program started with --quit said:\n"
                             << QString::fromLocal8Bit(sent.out + sent.err).right(4000);
        reportStuck(home, p);
        return false;
    }
    return waitForExit(p, 30000, expectedCode);
}

void ProgramDriver::killAll()
{
    for (QProcess *p : findChildren<QProcess *>()) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

bool ProgramDriver::waitForFocus(const QString &window, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    do {
        if (xdotool({"getwindowfocus"}) == window)
            return true;
        QTest::qWait(50);
    } while (t.elapsed() < scaledMs(timeoutMs));
    qWarning() << "window" << window << "did not get the keyboard focus";
    return false;
}

void ProgramDriver::signInAsDemo(const QString &signInWindow)
{
    waitForFocus(signInWindow);
    QTest::qWait(300);
    type(QStringLiteral("demo@tavo.test"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("demo"));
    key(QStringLiteral("Return"));
}
