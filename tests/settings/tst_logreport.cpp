// The settings window's log viewer and log report in the test process, on its own X
// server, against the stand-in service on loopback. Clicks go through xdotool.
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "settingshome.h"
#include "standinservice.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>
#include "testmain.h"

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

const QString postPath = QStringLiteral("/tech/log-tracker");

template <typename T> T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// A click at the widget's centre through the X server, as a user makes it.
void click(QWidget *w, int times = 1)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    // From elsewhere: a window that appeared under a resting pointer gets its motion first.
    runProcess("xdotool", {"mousemove", "--sync", "1279", "1023"},
               QProcessEnvironment::systemEnvironment(), 10000);
    QStringList args = {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                        "click"};
    if (times > 1)
        args << "--repeat" << QString::number(times) << "--delay"
             << "40";
    args << "1";
    runProcess("xdotool", args, QProcessEnvironment::systemEnvironment(), 10000);
}

QStringList visibleViewers(const QString &title)
{
    QStringList found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            found << title;
    return found;
}

QWidget *viewer(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString allLogNames()
{
    return "logs-chat.1.txt logs-chat.2.txt logs-chat.3.txt logs-chat.txt logs.1.txt logs.2.txt "
           "logs.3.txt logs-updater.txt logs.txt";
}

} // namespace

class TestLogReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void reportCarriesThePresentFilesInOrder_data();
    void reportCarriesThePresentFilesInOrder();
    void descriptionKeepsExactlyWhatWasTyped_data();
    void descriptionKeepsExactlyWhatWasTyped();
    void pastedMarkupArrivesAsPlainText();
    void archiveNameOfAnOddAddress_data();
    void archiveNameOfAnOddAddress();
    void sentReportKeepsTheButtonOffForItsTime();
    void failureShowsTheServiceTextAsItIs();
    void refusalEndsTheReport();
    void lateClearOfAFailedReportLeavesTheNextOne();
    void manyClicksSendOneReport();
    void cancelSendsNothingAndTheDialogOpensEmpty();
    void closingTheWindowMidReportLeavesNothingBehind();
    void viewerShowsTheLog_data();
    void viewerShowsTheLog();
    void missingOrEmptyLogOpensNoViewer_data();
    void missingOrEmptyLogOpensNoViewer();
    void everyClickOpensItsOwnViewer();

private:
    struct Delayed
    {
        int ms;
        QPointer<QObject> context;
        std::function<void()> fn;
    };

    void makeForm();
    // Opens the dialog with the button, types the text (when any) and sends.
    void sendThroughTheDialog(const QString &text);
    QDialog *dialog() const { return child<QDialog>(m_form.get(), "SendLogDialog"); }
    QPushButton *sendLogsButton() const
    {
        return child<QPushButton>(m_form.get(), "sendLogsButton");
    }
    QLabel *status() const { return child<QLabel>(m_form.get(), "sendLogsStatus"); }
    // Waits for the n-th upload and answers its archive's entry names (unzip -l).
    QStringList entriesOfUpload(int n, QByteArray *zip = nullptr,
                                StandInService::Part *part = nullptr);
    QByteArray entryContent(const QByteArray &zip, const QString &name);
    // Runs and forgets the delayed functions waiting for ms.
    void runDelayed(int ms);

    StandInService m_service;
    std::unique_ptr<SettingsHome> m_home;
    std::unique_ptr<SettingsForm> m_form;
    QList<Delayed> m_delayed;
    QString m_dataDir;
};

void TestLogReport::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    BaseAPI::setDefaultTimeoutInterval(5000);
    MessageCapture::install();
}

void TestLogReport::cleanupTestCase()
{
    MessageCapture::uninstall();
    Globals::instance()->shutdown();
}

void TestLogReport::init()
{
    QVERIFY(m_service.reset());
    // A fresh data folder for every test.
    m_home = std::make_unique<SettingsHome>();
    m_dataDir = m_home->appDataDir();
    QVERIFY(QDir().mkpath(m_dataDir));
    Globals::instance()->settings()->load();
    Globals::instance()->options()->user()->fromJson({{"email", "ann@tavo.test"}});
    QApplication::clipboard()->clear();
    MessageCapture::clear();
    m_delayed.clear();
    makeForm();
}

void TestLogReport::cleanup()
{
    m_form.reset();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Tavo"))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_home.reset();
}

void TestLogReport::makeForm()
{
    m_form = std::make_unique<SettingsForm>();
    m_form->setDelayRunner([this](int ms, QObject *context, std::function<void()> fn) {
        m_delayed.append({ms, context, std::move(fn)});
    });
    m_form->resize(900, 1000);
    m_form->move(0, 0);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The troubleshooting rows sit at the bottom of the window.
    // The troubleshooting rows sit at the bottom of the scrolled page.
    auto *area = m_form->findChild<QScrollArea *>();
    QVERIFY(area);
    area->ensureWidgetVisible(sendLogsButton(), 0, 200);
    QTRY_VERIFY(!sendLogsButton()->visibleRegion().isEmpty());
    QVERIFY(!child<QWidget>(m_form.get(), "sendLogsStatus")->visibleRegion().isEmpty());
}

void TestLogReport::sendThroughTheDialog(const QString &text)
{
    click(sendLogsButton());
    QTRY_VERIFY(dialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    auto *field = child<QTextEdit>(dialog(), "textEdit");
    QVERIFY(field->toPlainText().isEmpty());
    if (!text.isEmpty()) {
        // Typed through the field's own input path (xdotool would take minutes for 1 MB).
        field->setFocus();
        field->insertPlainText(text);
    }
    click(child<QPushButton>(dialog(), "send"));
    QTRY_VERIFY(!dialog()->isVisible());
}

QStringList TestLogReport::entriesOfUpload(int n, QByteArray *zip, StandInService::Part *part)
{
    if (!QTest::qWaitFor([&] { return m_service.received("POST", postPath).size() >= n; }, 10000))
        return {"<no upload>"};
    const StandInService::Received got = m_service.received("POST", postPath).at(n - 1);
    if (got.parts.size() != 1)
        return {"<parts: " + QString::number(got.parts.size()) + ">"};
    if (part)
        *part = got.parts.first();
    if (zip)
        *zip = got.parts.first().data;
    QTemporaryDir dir;
    writeFile(dir.filePath("got.zip"), got.parts.first().data);
    // unzip -l: a header, a dashed line, one row an entry (size, date, time, name), a
    // dashed line and the totals.
    const ProcessResult r = runProcess("unzip", {"-l", dir.filePath("got.zip")},
                                       QProcessEnvironment::systemEnvironment());
    const QStringList lines = QString::fromUtf8(r.out).split('\n');
    QStringList names;
    bool inside = false;
    for (const QString &line : lines) {
        if (line.startsWith("---------")) {
            if (inside)
                break;
            inside = true;
            continue;
        }
        if (inside)
            names << line.section(' ', 3, -1, QString::SectionSkipEmpty);
    }
    if (r.exitCode != 0 && !(r.exitCode == 1 && r.err.contains("zipfile is empty")))
        return {"<unzip failed: " + QString::fromUtf8(r.err) + ">"};
    return names;
}

QByteArray TestLogReport::entryContent(const QByteArray &zip, const QString &name)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("got.zip"), zip);
    return runProcess("unzip", {"-p", dir.filePath("got.zip"), name},
                      QProcessEnvironment::systemEnvironment())
        .out;
}

void TestLogReport::runDelayed(int ms)
{
    const QList<Delayed> due = m_delayed;
    m_delayed.clear();
    for (const Delayed &d : due) {
        if (d.ms != ms) {
            m_delayed << d;
            continue;
        }
        if (d.context)
            d.fn();
    }
}

void TestLogReport::reportCarriesThePresentFilesInOrder_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("warnings");

    QTest::newRow("all, described")
        << allLogNames() << "it crashed" << allLogNames() + " user-description.txt" << 0;
    QTest::newRow("all, undescribed") << allLogNames() << "" << allLogNames() << 0;
    // An older description in the folder never rides along; missing logs are no fault.
    QTest::newRow("two and an old description") << "logs.txt logs-updater.txt user-description.txt"
                                                << ""
                                                << "logs-updater.txt logs.txt" << 0;
    QTest::newRow("none") << ""
                          << ""
                          << "" << 0;
    QTest::newRow("none, described") << ""
                                     << "x"
                                     << "user-description.txt" << 0;
    // A name ending in "/" is a folder: it is there but does not open as a file.
    QTest::newRow("a folder in a log's place") << "logs.txt logs.2.txt/"
                                               << ""
                                               << "logs.txt" << 1;
}

void TestLogReport::reportCarriesThePresentFilesInOrder()
{
    QFETCH(QString, present);
    QFETCH(QString, description);
    QFETCH(QString, entries);
    QFETCH(int, warnings);
    // Written in reverse, so the archive's order is not the folder's.
    QStringList names = present.split(' ', Qt::SkipEmptyParts);
    std::reverse(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        if (name.endsWith('/'))
            QVERIFY(QDir().mkpath(m_dataDir + "/" + name));
        else
            writeFile(m_dataDir + "/" + name, "content of " + name.toUtf8() + "\n");
    }

    sendThroughTheDialog(description);
    QByteArray zip;
    StandInService::Part part;
    QCOMPARE(entriesOfUpload(1, &zip, &part).join(' '), entries);
    QCOMPARE(part.filename, QString("logs-ann@tavo.test.zip"));
    for (const QString &name : entries.split(' ', Qt::SkipEmptyParts)) {
        if (name != "user-description.txt")
            QCOMPARE(entryContent(zip, name), "content of " + name.toUtf8() + "\n");
    }
    if (!description.isEmpty())
        QCOMPARE(entryContent(zip, "user-description.txt"), description.toUtf8());
    // Every entry deflated at the normal level (unzip -v: "Defl:N").
    QTemporaryDir dir;
    writeFile(dir.filePath("got.zip"), zip);
    const QByteArray verbose = runProcess("unzip", {"-v", dir.filePath("got.zip")},
                                          QProcessEnvironment::systemEnvironment())
                                   .out;
    QCOMPARE(verbose.count("Defl:N"), entries.split(' ', Qt::SkipEmptyParts).size());
    QCOMPARE(MessageCapture::count("Couldn't open input file: " + m_dataDir + "/"), warnings);
    QCOMPARE(MessageCapture::count("Logs sending"), 1);
    QTRY_COMPARE(status()->text(), QString("Logs sent!"));
    QCOMPARE(m_service.received("POST", postPath).size(), 1);
}

void TestLogReport::descriptionKeepsExactlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("spaces and empty lines") << "  \n\n  ";
    QTest::newRow("no line end added") << "it crashed";
    QTest::newRow("unicode") << QString::fromUtf8("Ärger – 日本語 🙂\nzweite Zeile\n");
    QTest::newRow("markup as text") << "<b>bold</b> &amp; <img src=\"file:///etc/passwd\">";
    QString big;
    big.reserve(1 << 20);
    while (big.size() < (1 << 20))
        big += QStringLiteral("line %1 of a long description\n").arg(big.size());
    QTest::newRow("1 MB") << big;
}

void TestLogReport::descriptionKeepsExactlyWhatWasTyped()
{
    QFETCH(QString, text);
    // An older, readable description is replaced and made private.
    const QString older = m_dataDir + "/user-description.txt";
    writeFile(older, "an older description that is much longer than the new one");
    QVERIFY(QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadOther));
    writeFile(m_dataDir + "/logs.txt", "log\n");

    sendThroughTheDialog(text);
    QByteArray zip;
    QCOMPARE(entriesOfUpload(1, &zip).join(' '), QString("logs.txt user-description.txt"));
    QCOMPARE(entryContent(zip, "user-description.txt"), text.toUtf8());
    QFile kept(older);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), text.toUtf8());
    QVERIFY(isOwnerOnly(older));

    // The next report without a description leaves the kept file out.
    QTRY_COMPARE(status()->text(), QString("Logs sent!"));
    runDelayed(SettingsForm::logResultMs);
    QTRY_VERIFY(sendLogsButton()->isEnabled());
    sendThroughTheDialog(QString());
    QCOMPARE(entriesOfUpload(2).join(' '), QString("logs.txt"));
}

void TestLogReport::pastedMarkupArrivesAsPlainText()
{
    // A picture the markup names is a FIFO: reading it would block the program.
    const QString fifo = m_home->path() + "/trap.fifo";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    click(sendLogsButton());
    QTRY_VERIFY(dialog()->isVisible());
    dialog()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    auto *field = child<QTextEdit>(dialog(), "textEdit");
    auto *mime = new QMimeData;
    mime->setHtml("<p><b>bold</b><img src=\"file://" + fifo + "\">after</p>");
    mime->setText("bold after");
    QApplication::clipboard()->setMimeData(mime);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    runProcess("xdotool", {"key", "--clearmodifiers", "ctrl+v"},
               QProcessEnvironment::systemEnvironment());
    QTRY_COMPARE(field->toPlainText(), QString("bold after"));
    QVERIFY(!field->toHtml().contains("<img"));
    QTextCursor bold(field->document());
    bold.setPosition(2);
    QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Normal));

    // Markdown is rich text too.
    auto *markdown = new QMimeData;
    markdown->setData("text/markdown", "![x](file://" + QFile::encodeName(fifo) + ") **md**");
    markdown->setText("md as text");
    QApplication::clipboard()->setMimeData(markdown);
    runProcess("xdotool", {"key", "--clearmodifiers", "ctrl+v"},
               QProcessEnvironment::systemEnvironment());
    QTRY_COMPARE(field->toPlainText(), QString("bold aftermd as text"));
    QVERIFY(!field->toHtml().contains("<img"));

    click(child<QPushButton>(dialog(), "send"));
    QByteArray zip;
    QCOMPARE(entriesOfUpload(1, &zip).join(' '), QString("user-description.txt"));
    QCOMPARE(entryContent(zip, "user-description.txt"), QByteArray("bold aftermd as text"));
}

void TestLogReport::archiveNameOfAnOddAddress_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("filename");
    QTest::newRow("plain") << "a.b+c-d_e@x.test"
                           << "logs-a.b+c-d_e@x.test.zip";
    QTest::newRow("slash") << "../../etc/x@y"
                           << "logs-%2E.%2F..%2Fetc%2Fx@y.zip";
    // Sent as "logs-a%22b@c.zip"; a form-data reader takes %22 in a file name for a quote.
    QTest::newRow("quote") << "a\"b@c"
                           << "logs-a\"b@c.zip";
    QTest::newRow("leading dot") << ".hidden@c"
                                 << "logs-%2Ehidden@c.zip";
}

void TestLogReport::archiveNameOfAnOddAddress()
{
    QFETCH(QString, email);
    QFETCH(QString, filename);
    Globals::instance()->options()->user()->fromJson({{"email", email}});
    writeFile(m_dataDir + "/logs.txt", "log\n");
    sendThroughTheDialog(QString());
    StandInService::Part part;
    QCOMPARE(entriesOfUpload(1, nullptr, &part).join(' '), QString("logs.txt"));
    QCOMPARE(part.filename, filename);
    QCOMPARE(part.name, QString("base_name"));
}

void TestLogReport::sentReportKeepsTheButtonOffForItsTime()
{
    StandInService::Reply slow = StandInService::Reply::withJson(200, QJsonObject());
    slow.delayMs = 600;
    m_service.script("POST", postPath, slow);
    sendThroughTheDialog("it crashed");
    // On its way: "Sending logs..." and the button off.
    QCOMPARE(status()->text(), QString("Sending logs..."));
    QVERIFY(!sendLogsButton()->isEnabled());
    QTRY_COMPARE(status()->text(), QString("Logs sent!"));
    QVERIFY(!sendLogsButton()->isEnabled());
    QCOMPARE(MessageCapture::count("Logs successfully sent"), 1);

    // The label and the button wait 20 s each.
    QCOMPARE(m_delayed.size(), 2);
    QCOMPARE(m_delayed.at(0).ms, SettingsForm::logResultMs);
    QCOMPARE(m_delayed.at(1).ms, SettingsForm::logResultMs);
    QCOMPARE(SettingsForm::logResultMs, 20000);
    // A click on the disabled button opens nothing.
    click(sendLogsButton());
    QTest::qWait(200);
    QVERIFY(!dialog()->isVisible());
    runDelayed(SettingsForm::logResultMs);
    QCOMPARE(status()->text(), QString());
    QVERIFY(sendLogsButton()->isEnabled());
    QCOMPARE(m_service.received("POST", postPath).size(), 1);
}

void TestLogReport::failureShowsTheServiceTextAsItIs()
{
    const QString message = "<b>Down</b> for <a href=\"x\">maintenance</a> &amp; more";
    m_service.script("POST", postPath,
                     StandInService::Reply::withJson(
                         500, QJsonObject{{"name", "Server Error"}, {"message", message}}));
    writeFile(m_dataDir + "/logs.txt", "log\n");
    sendThroughTheDialog(QString());
    QTRY_COMPARE(status()->text(), "Network error: " + message);
    QCOMPARE(status()->textFormat(), Qt::PlainText);
    // Enabled at once; the text goes after 20 s.
    QVERIFY(sendLogsButton()->isEnabled());
    QCOMPARE(MessageCapture::count("Logs sending failed error code: QNetworkReply::"
                                   "InternalServerError status code: 500"),
             1);
    QCOMPARE(m_delayed.size(), 1);
    QCOMPARE(m_delayed.first().ms, 20000);
    runDelayed(20000);
    QCOMPARE(status()->text(), QString());
}

void TestLogReport::refusalEndsTheReport()
{
    m_service.script("POST", postPath,
                     StandInService::Reply::withJson(401, QJsonObject{{"message", "expired"}}));
    sendThroughTheDialog("it crashed");
    QTRY_COMPARE(m_service.received("POST", postPath).size(), 1);
    QTRY_VERIFY(sendLogsButton()->isEnabled());
    QCOMPARE(status()->text(), QString());
    QVERIFY(m_delayed.isEmpty());
    // The next report goes out.
    m_service.reset();
    sendThroughTheDialog(QString());
    QCOMPARE(entriesOfUpload(1).size(), 0);
    QTRY_COMPARE(status()->text(), QString("Logs sent!"));
}

void TestLogReport::lateClearOfAFailedReportLeavesTheNextOne()
{
    StandInService::Reply failed =
        StandInService::Reply::withJson(500, QJsonObject{{"message", "busy"}});
    failed.times = 1;
    m_service.script("POST", postPath, failed);
    StandInService::Reply later = StandInService::Reply::withJson(200, QJsonObject());
    later.delayMs = 1500;
    m_service.script("POST", postPath, later);
    sendThroughTheDialog(QString());
    QTRY_COMPARE(status()->text(), QString("Network error: busy"));
    sendThroughTheDialog(QString());
    QCOMPARE(status()->text(), QString("Sending logs..."));
    // The first report's 20 s end now, while the second is on its way.
    runDelayed(20000);
    QCOMPARE(status()->text(), QString("Sending logs..."));
    QVERIFY(!sendLogsButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString("Logs sent!"), 5000);
}

void TestLogReport::manyClicksSendOneReport()
{
    StandInService::Reply slow = StandInService::Reply::withJson(200, QJsonObject());
    slow.delayMs = 1000;
    m_service.script("POST", postPath, slow);
    click(sendLogsButton(), 10);
    QTRY_VERIFY(dialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    click(child<QPushButton>(dialog(), "send"), 10);
    QTRY_COMPARE(status()->text(), QString("Logs sent!"));
    QTest::qWait(300);
    QCOMPARE(m_service.received("POST", postPath).size(), 1);
    // The settings window takes no input while the dialog is open.
    QVERIFY(dialog()->isModal());
    QCOMPARE(dialog()->windowModality(), Qt::ApplicationModal);
}

void TestLogReport::cancelSendsNothingAndTheDialogOpensEmpty()
{
    writeFile(m_dataDir + "/logs.txt", "log\n");
    click(sendLogsButton());
    QTRY_VERIFY(dialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    auto *field = child<QTextEdit>(dialog(), "textEdit");
    QCOMPARE(field->placeholderText(), QString("Write here..."));
    QCOMPARE(dialog()->windowTitle(), QString("Send logs"));
    dialog()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    runProcess("xdotool", {"type", "--delay", "5", "secret words"},
               QProcessEnvironment::systemEnvironment());
    QTRY_COMPARE(field->toPlainText(), QString("secret words"));
    // While it is open, a click on the window behind reaches nothing.
    click(child<QPushButton>(m_form.get(), "showLogsPushButton"));
    QTest::qWait(200);
    QVERIFY(viewer("Tavo Logs") == nullptr);

    click(child<QPushButton>(dialog(), "cancel"));
    QTRY_VERIFY(!dialog()->isVisible());
    QTest::qWait(300);
    QVERIFY(m_service.received("POST", postPath).isEmpty());
    QVERIFY(!QFile::exists(m_dataDir + "/user-description.txt"));

    click(sendLogsButton());
    QTRY_VERIFY(dialog()->isVisible());
    QVERIFY(field->toPlainText().isEmpty());
    // Send from the emptied dialog: no description goes.
    click(child<QPushButton>(dialog(), "send"));
    QCOMPARE(entriesOfUpload(1).join(' '), QString("logs.txt"));
}

void TestLogReport::closingTheWindowMidReportLeavesNothingBehind()
{
    StandInService::Reply silent;
    silent.silent = true;
    m_service.script("POST", postPath, silent);
    sendThroughTheDialog(QString());
    QTRY_COMPARE(m_service.received("POST", postPath).size(), 1);
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The request went with the window: its connection is closed.
    QTRY_VERIFY(m_service.received("POST", postPath).first().brokenOff);
}

void TestLogReport::viewerShowsTheLog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");

    QTest::newRow("app") << "showLogsPushButton"
                         << "logs.txt"
                         << "Tavo Logs" << QByteArray("first\nsecond\n") << "first\nsecond\n";
    QTest::newRow("update") << "showUpdateLogs"
                            << "logs-updater.txt"
                            << "Tavo Update Logs" << QByteArray("updater line") << "updater line";
    QTest::newRow("up to NUL") << "showLogsPushButton"
                               << "logs.txt"
                               << "Tavo Logs" << QByteArray("before\0after", 12) << "before";
    QTest::newRow("invalid UTF-8") << "showLogsPushButton"
                                   << "logs.txt"
                                   << "Tavo Logs" << QByteArray("a\xff\xfe b")
                                   << QString("a") + QChar(QChar::ReplacementCharacter) +
                                          QChar(QChar::ReplacementCharacter) + " b";
    QByteArray many;
    for (int i = 0; i < 5000; ++i)
        many += "line " + QByteArray::number(i) + "\n";
    QTest::newRow("long") << "showLogsPushButton"
                          << "logs.txt"
                          << "Tavo Logs" << many << QString::fromLatin1(many);
}

void TestLogReport::viewerShowsTheLog()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    writeFile(m_dataDir + "/" + file, content);
    click(child<QPushButton>(m_form.get(), qPrintable(button)));
    QWidget *w = nullptr;
    QTRY_VERIFY((w = viewer(title)) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // 900 x 500, centred on the window's screen.
    const QRect screen = m_form->screen()->geometry();
    QCOMPARE(w->geometry().size(), QSize(900, 500));
    QCOMPARE(w->geometry().center(), screen.center());
    auto *text = w->findChild<QPlainTextEdit *>();
    QVERIFY(text);
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), shown);
    QVERIFY(text->verticalScrollBar()->isVisible());
    QTRY_COMPARE(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(w->parent() == nullptr);
}

void TestLogReport::missingOrEmptyLogOpensNoViewer_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestLogReport::missingOrEmptyLogOpensNoViewer()
{
    QFETCH(bool, exists);
    if (exists)
        writeFile(m_dataDir + "/logs.txt", QByteArray());
    const int before = QApplication::topLevelWidgets().size();
    click(child<QPushButton>(m_form.get(), "showLogsPushButton"));
    QTest::qWait(300);
    QVERIFY(viewer("Tavo Logs") == nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
}

void TestLogReport::everyClickOpensItsOwnViewer()
{
    writeFile(m_dataDir + "/logs.txt", "log\n");
    QPushButton *button = child<QPushButton>(m_form.get(), "showLogsPushButton");
    click(button);
    QTRY_COMPARE(visibleViewers("Tavo Logs").size(), 1);
    QPointer<QWidget> first = viewer("Tavo Logs");
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    click(button);
    QTRY_COMPARE(visibleViewers("Tavo Logs").size(), 2);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(visibleViewers("Tavo Logs").size(), 1);
}

TAVO_TEST_MAIN(TestLogReport)
#include "tst_logreport.moc"
