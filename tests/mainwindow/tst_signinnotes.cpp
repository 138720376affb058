// A failed sign-in shows its note's words on the form: the real main window on the
// test X server, its pixels read back from the server, against the stand-in.
#include "api/baseapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "mainwindow/loginform.h"
#include "mainwindow/mainwindow.h"
#include "settings/options.h"
#include "standinservice.h"
#include "testhome.h"
#include "widgets/buttonlabel.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;

namespace {

const QString wrongPassword = "Incorrect email or password.";
const QString badEmail = "Email is not a valid email address.";
const QString networkError = "Network error";

// A pixel of the notes' red, also where its letters blend into the field's blue.
bool redInk(QRgb c)
{
    return qRed(c) > 100 && qRed(c) - qBlue(c) > 60 && qRed(c) - qGreen(c) > 60;
}

// The letters of `text` as the field would draw them: true where a letter covers most
// of a pixel, cut to the letters' box.
QVector<QVector<bool>> letters(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    QVector<QVector<bool>> mask(box.height(), QVector<bool>(box.width()));
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            mask[y][x] = qAlpha(image.pixel(box.x() + x, box.y() + y)) > 128;
    return mask;
}

// How well the letters of `text` cover the red ink around the top of `field` (in the
// shot's coordinates): the best overlap over union, 0 to 1.
double bestMatch(const QImage &shot, const QRect &field, const QString &text, const QFont &font)
{
    const QVector<QVector<bool>> mask = letters(text, font);
    const int h = mask.size();
    const int w = h ? mask.first().size() : 0;
    double best = 0;
    for (int top = field.top() - h; top <= field.top() + h; ++top) {
        for (int left = field.left(); left <= field.left() + field.width() / 3; ++left) {
            int both = 0;
            int either = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const QPoint at(left + x, top + y);
                    const bool ink = shot.rect().contains(at) && redInk(shot.pixel(at));
                    both += ink && mask[y][x];
                    either += ink || mask[y][x];
                }
            }
            if (either)
                best = qMax(best, double(both) / either);
        }
    }
    return best;
}

// A loopback port nobody listens on.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestSignInNotes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void noteWordsShowOnTheForm_data();
    void noteWordsShowOnTheForm();

private:
    StandInService m_service;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MainWindow> m_window;
};

void TestSignInNotes::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    BaseAPI::setDefaultTimeoutInterval(3000);
}

void TestSignInNotes::cleanup()
{
    m_window.reset();
    m_home.reset();
}

void TestSignInNotes::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

void TestSignInNotes::noteWordsShowOnTheForm_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<bool>("onPassword");
    QTest::addColumn<QString>("note");
    QTest::newRow("wrong password") << "ann@x.test" << true << true << wrongPassword;
    QTest::newRow("bad e-mail") << "ann@x" << true << false << badEmail;
    QTest::newRow("service down") << "ann@x.test" << false << false << networkError;
}

void TestSignInNotes::noteWordsShowOnTheForm()
{
    QFETCH(QString, email);
    QFETCH(bool, serviceUp);
    QFETCH(bool, onPassword);
    QFETCH(QString, note);
    QVERIFY(m_service.reset());
    const QJsonObject refused{{"password", QJsonArray{wrongPassword}}};
    QVERIFY(m_service.script("POST", "/auth/login",
                             Reply::withJson(417, QJsonObject{{"first_errors", refused}})));
    m_home = std::make_unique<TestHome>();
    QDir().mkpath(m_home->appDataDir());
    {
        const QString api = serviceUp ? m_service.apiBaseUrl()
                                      : QString("http://127.0.0.1:%1/v2").arg(closedPort());
        QSettings ini(m_home->appDataDir() + "/config.ini", QSettings::IniFormat);
        ini.setValue("api_url", api);
        ini.setValue("socket_url", m_service.origin());
    }
    Globals::instance()->options()->token().set(QString());
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    m_window->initAppFromApi();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    LoginForm *form = m_window->loginForm();
    QTRY_VERIFY(form->isVisible());

    QLineEdit *noted = onPassword ? form->passwordField() : form->emailField();
    form->emailField()->setFocus();
    form->emailField()->selectAll();
    QTest::keyClicks(form->emailField(), email);
    QTest::keyClicks(form->passwordField(), "secret");
    QTest::qWait(200);
    auto shot = [this] {
        return m_window->screen()
            ->grabWindow(m_window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Read at each grab: the window takes the sign-in size after it first shows.
    auto fieldIn = [this, noted] {
        return QRect(noted->mapTo(m_window.get(), QPoint(0, 0)), noted->size());
    };
    const QFont font = noted->font();
    const QImage before = shot();
    const QRect fieldBefore = fieldIn();
    QVERIFY(!before.isNull());

    QTest::keyClick(form->passwordField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(form->loginButton()->isEnabled(), 10000);
    // What the server shows once the form has repainted.
    QImage after;
    QRect field;
    double shown = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (shown = bestMatch(after = shot(), field = fieldIn(), " " + note + " ", font)) > 0.6,
        qPrintable(QString::number(shown)), 15000);
    qInfo("the note's letters match %.2f of the red ink (%.2f before the sign-in)", shown,
          bestMatch(before, fieldBefore, " " + note + " ", font));
    QVERIFY(bestMatch(before, fieldBefore, " " + note + " ", font) < 0.3);
    // The words are these, not another note's.
    for (const QString &other : {wrongPassword, badEmail, networkError}) {
        if (other != note)
            QVERIFY2(bestMatch(after, field, " " + other + " ", font) < shown - 0.2,
                     qPrintable(other));
    }
}

TAVO_TEST_MAIN(TestSignInNotes)
#include "tst_signinnotes.moc"
