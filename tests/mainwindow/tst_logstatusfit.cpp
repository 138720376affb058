// The log report's status on the settings page of the real main window, signed in
// against the stand-in, at several device pixel ratios and screen sizes. Every row of
// the table runs this program again on an X server of its own size with its own
// QT_SCALE_FACTOR (the ratio is fixed when the application object is made).
#include "api/baseapi.h"
#include "app/globals.h"
#include "app/mainprocess.h"
#include "app/uimetrics.h"
#include "appinitjson.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "mainwindow/loginform.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "settings/options.h"
#include "settings/settingsform.h"
#include "standinservice.h"
#include "testhome.h"
#include "widgets/clickablelabel.h"

#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {

const char probeVariable[] = "TAVO_LOG_STATUS_PROBE";

template <typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// The widget's rectangle in its window's coordinates.
QRect inWindow(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// How many of the widget's corners and its centre no other widget covers.
int uncovered(QWidget *w)
{
    const QRect r = w->rect();
    int n = 0;
    for (const QPoint &p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()})
        n += QApplication::widgetAt(w->mapToGlobal(p)) == w ? 1 : 0;
    return n;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestLogStatusFit : public QObject
{
    Q_OBJECT
private slots:
    void statusIsFullyVisible_data();
    void statusIsFullyVisible();
    // Runs only as a row's child program.
    void probe();

private:
    bool checkStatusVisible(MainWindow *window, QLabel *status, QString *why);
};

void TestLogStatusFit::statusIsFullyVisible_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<bool>("atMinimum");
    QTest::newRow("1920x1080 at 1") << "1920x1080"
                                    << "1" << false;
    QTest::newRow("1920x1080 at 1.25") << "1920x1080"
                                       << "1.25" << false;
    QTest::newRow("1920x1080 at 1.5") << "1920x1080"
                                      << "1.5" << false;
    QTest::newRow("1920x1080 at 2") << "1920x1080"
                                    << "2" << false;
    QTest::newRow("1366x768 at 1") << "1366x768"
                                   << "1" << false;
    QTest::newRow("1366x768 at 1.25") << "1366x768"
                                      << "1.25" << false;
    QTest::newRow("1920x1080 at 1.5, window at its minimum") << "1920x1080"
                                                             << "1.5" << true;
    QTest::newRow("1366x768 at 1, window at its minimum") << "1366x768"
                                                          << "1" << true;
}

void TestLogStatusFit::statusIsFullyVisible()
{
    if (qEnvironmentVariableIsSet(probeVariable))
        QSKIP("the child runs the probe only");
    QFETCH(QString, screen);
    QFETCH(QString, scale);
    QFETCH(bool, atMinimum);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(probeVariable, atMinimum ? "minimum" : "shown");
    env.insert("QT_SCALE_FACTOR", scale);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavo-bus");
    env.remove("QT_AUTO_SCREEN_SCALE_FACTOR");
    env.remove("QT_SCREEN_SCALE_FACTORS");
    const ProcessResult r = runProcess(TAVO_TEST_SUPPORT_DIR "/with-xvfb.sh",
                                       {screen, QCoreApplication::applicationFilePath(), "probe"},
                                       env, scaledMs(90000));
    // The child's verdict and what it measured.
    QStringList said;
    for (const QString &line : QString::fromUtf8(r.out + r.err).split('\n'))
        if (line.startsWith("FAIL!") || line.startsWith("   Loc:") || line.contains("window "))
            said << line;
    qInfo("%s", qPrintable(said.join('\n')));
    QVERIFY2(r.exitCode == 0 && r.out.contains("PASS   : TestLogStatusFit::probe()"),
             qPrintable(said.join('\n') + "\n" + QString::fromUtf8(r.err.right(2000))));
}

bool TestLogStatusFit::checkStatusVisible(MainWindow *window, QLabel *status, QString *why)
{
    const QRect screen = window->screen()->availableGeometry();
    const QRect label = inWindow(status);
    const int textWidth = status->fontMetrics().horizontalAdvance(status->text());
    // The page's own scroll area: the nearest one around the label.
    QScrollArea *area = nullptr;
    for (QWidget *w = status->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    if (!area) {
        *why = QStringLiteral("the label is in no scroll area");
        return false;
    }
    const QRect viewport = inWindow(area->viewport());
    const QRect onScreen(status->mapToGlobal(QPoint(0, 0)), status->size());
    const int pageMinimum = window->mainForm()->minimumHeight();
    *why = QStringLiteral("window %1 (minimum %2x%3, page minimum height %4) on %5, label %6 "
                          "(%7 of 5 points on top), page view %8, text %9 px")
               .arg(describe(window->frameGeometry()))
               .arg(window->minimumWidth())
               .arg(window->minimumHeight())
               .arg(pageMinimum)
               .arg(describe(screen), describe(label), QString::number(uncovered(status)),
                    describe(viewport))
               .arg(textWidth);
    return status->isVisible() && window->height() >= pageMinimum &&
           window->rect().contains(label) && viewport.contains(label) &&
           screen.contains(onScreen) && uncovered(status) == 5 && label.width() >= textWidth;
}

void TestLogStatusFit::probe()
{
    const QString mode = qEnvironmentVariable(probeVariable);
    if (mode.isEmpty())
        QSKIP("runs as a row's child program");
    Q_INIT_RESOURCE(tavo_assets);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    TestHome home;
    // The application font and the metrics as the program sets them up.
    QFontDatabase::addApplicationFont(":/assets/fonts/OpenSans-Regular.ttf");
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(startupFontPixelSize(100));
    QApplication::setFont(font);
    baseFontPixelSize = QFontInfo(QApplication::font()).pixelSize();
    initUiMetrics(100);

    StandInService service;
    QString error;
    QVERIFY2(service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QDir().mkpath(home.appDataDir());
    {
        QSettings ini(home.appDataDir() + "/config.ini", QSettings::IniFormat);
        ini.setValue("api_url", service.apiBaseUrl());
        ini.setValue("socket_url", service.origin());
    }
    BaseAPI::setDefaultTimeoutInterval(5000);
    QVERIFY(Globals::instance()->initRuntimeDb());

    {
        MainWindow window;
        Globals::instance()->options()->token().set("tok-log-status");
        emit window.loginForm()->authorized(
            AppInitJson::reply({AppInitJson::company(1, "company-uid-1", "Company 1")}, "owner"));
        QVERIFY(window.mainForm());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (mode == QLatin1String("minimum")) {
            window.resize(window.minimumSize());
            QTRY_COMPARE(window.size(), window.minimumSize());
        }

        // The first replies (projects, tickets) may change the project, which leaves the
        // settings page: they come first.
        QTest::qWait(2000);
        // The avatar opens the settings page; the user scrolls down to the report's button.
        QTest::mouseClick(window.mainForm()->form()->avatarLabel, Qt::LeftButton);
        SettingsForm *settings = window.settingsForm();
        QVERIFY(settings && settings->isVisible());
        auto *area = child<QScrollArea>(settings, "scrollArea");
        auto *send = child<QPushButton>(settings, "sendLogsButton");
        auto *status = child<QLabel>(settings, "sendLogsStatus");
        QVERIFY(area && send && status);
        area->ensureWidgetVisible(send, 0, 0);
        QTest::mouseClick(send, Qt::LeftButton);
        auto *dialog = child<QDialog>(settings, "SendLogDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(child<QPushButton>(dialog, "send"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!service.received("POST", "/tech/log-tracker").isEmpty(), 10000);
        QTRY_COMPARE(status->text(), QStringLiteral("Logs sent!"));
        QCoreApplication::processEvents();
        QString why;
        QTRY_VERIFY2(checkStatusVisible(&window, status, &why), qPrintable(why));
        qInfo("%s", qPrintable(why));
    }
    Globals::instance()->options()->token().set(QString());
    Globals::instance()->closeRuntimeDb();
    Globals::instance()->shutdown();
}

TAVO_TEST_MAIN(TestLogStatusFit)
#include "tst_logstatusfit.moc"
