#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "api/loginapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "mainwindow/loginform.h"
#include "settings/options.h"
#include "standinservice.h"
#include "testhome.h"
#include "widgets/buttonlabel.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

class TestLoginForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void invalidEmailSendsNothing_data();
    void invalidEmailSendsNothing();
    void emptyPasswordNotesOnlyThePassword();
    void sendsSimplifiedEmailAndExactPassword_data();
    void sendsSimplifiedEmailAndExactPassword();
    void failureNotes_data();
    void failureNotes();
    void typingClearsBothNotes();
    void successStoresAddressAndClearsPassword();
    void enterWhileSigningInSendsNothingMore();

private:
    void fill(LoginForm &form, const QString &email, const QString &password);
    TestHome m_home;
    StandInService m_service;
};

void TestLoginForm::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    baseFontPixelSize = 14;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    BaseAPI::setDefaultTimeoutInterval(1500);
}

void TestLoginForm::init()
{
    QVERIFY(m_service.reset());
    QSettings().clear();
    Globals::instance()->options()->token().set(QString());
}

void TestLoginForm::fill(LoginForm &form, const QString &email, const QString &password)
{
    form.emailField()->setText(email);
    form.passwordField()->setText(password);
}

void TestLoginForm::invalidEmailSendsNothing_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("both empty") << ""
                                << "";
    QTest::newRow("inner blank") << "a b@c.d"
                                 << "pw";
    QTest::newRow("no full stop after @") << "a@b"
                                          << "pw";
    QTest::newRow("nothing before @") << "@b.c"
                                      << "pw";
}

void TestLoginForm::invalidEmailSendsNothing()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    LoginForm form;
    fill(form, email, password);
    emit form.loginButton()->clicked();
    QCOMPARE(LoginForm::note(form.emailField()), QString("Email is not a valid email address."));
    QCOMPARE(LoginForm::borderColor(form.emailField()), LoginForm::errorBorderColor);
    QCOMPARE(LoginForm::note(form.passwordField()), QString());
    QCOMPARE(LoginForm::borderColor(form.passwordField()), LoginForm::normalBorderColor);
    QVERIFY(form.loginButton()->isEnabled());
    QTest::qWait(100);
    QCOMPARE(m_service.received().size(), 0);
}

void TestLoginForm::emptyPasswordNotesOnlyThePassword()
{
    LoginForm form;
    fill(form, "ann@x.test", "");
    emit form.passwordField()->returnPressed();
    QCOMPARE(LoginForm::note(form.passwordField()), QString("Password can not be blank"));
    QCOMPARE(LoginForm::note(form.emailField()), QString());
    QCOMPARE(m_service.received().size(), 0);
}

void TestLoginForm::sendsSimplifiedEmailAndExactPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("password");
    QTest::newRow("blanks around") << "  user@x.test  "
                                   << "user@x.test"
                                   << "   ";
    const QString odd = QString("a\"q\\b") + QString(10000, 'x') + "@x.test";
    QTest::newRow("long with quotes and backslashes") << odd << odd << "p\"\\\n\tw";
}

void TestLoginForm::sendsSimplifiedEmailAndExactPassword()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, password);
    QVERIFY(m_service.script("POST", "/auth/login", Reply::withJson(401, QJsonObject())));
    LoginForm form;
    fill(form, typed, password);
    QSignalSpy done(form.loginApi(), &BaseAPI::authenticationError);
    emit form.emailField()->returnPressed();
    QVERIFY(!form.loginButton()->isEnabled()); // busy
    QVERIFY(done.wait());
    const auto got = m_service.received("POST", "/auth/login");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().json().value("email").toString(), sent);
    QCOMPARE(got.first().json().value("password").toString(), password);
}

void TestLoginForm::failureNotes_data()
{
    QTest::addColumn<QVariant>("reply"); // a Reply in a QVariant would need a meta-type
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onPassword");
    QTest::addColumn<QString>("note");
    const QJsonObject firstPassword{{"password", QJsonArray{"Incorrect email or password."}}};
    QTest::newRow("validation, password first")
        << QVariant(QJsonObject{{"first_errors", firstPassword}}) << 417 << true
        << "Incorrect email or password.";
    const QJsonObject firstEmail{{"email", "Unknown email."}};
    QTest::newRow("validation, email first")
        << QVariant(QJsonObject{{"first_errors", firstEmail}}) << 417 << false << "Unknown email.";
    QTest::newRow("401 is the form's failure")
        << QVariant(QJsonObject{{"name", "Unauthorized"}}) << 401 << true << "";
    QTest::newRow("server error") << QVariant(QJsonObject()) << 500 << false << "Network error";
    QTest::newRow("silence") << QVariant() << 0 << false << "Network error";
    QTest::newRow("success without token")
        << QVariant(QJsonObject{{"app_init", QJsonObject()}}) << 200 << false << "Network error";
    QTest::newRow("success that is not JSON")
        << QVariant(QString(5 * 1024 * 1024, 'x')) << 200 << false << "Network error";
}

void TestLoginForm::failureNotes()
{
    QFETCH(QVariant, reply);
    QFETCH(int, status);
    QFETCH(bool, onPassword);
    QFETCH(QString, note);
    Reply r;
    if (!reply.isValid()) {
        r.silent = true;
    } else if (reply.type() == QVariant::String) {
        r = Reply::withBody(status, reply.toString().toUtf8());
    } else {
        r = Reply::withJson(status, reply.toJsonObject());
    }
    QVERIFY(m_service.script("POST", "/auth/login", r));
    LoginForm form;
    QSignalSpy authorized(&form, &LoginForm::authorized);
    fill(form, "ann@x.test", "secret");
    emit form.loginButton()->clicked();
    QTRY_VERIFY_WITH_TIMEOUT(form.loginButton()->isEnabled(), 5000);
    QLineEdit *noted = onPassword ? form.passwordField() : form.emailField();
    QLineEdit *other = onPassword ? form.emailField() : form.passwordField();
    QCOMPARE(LoginForm::note(noted), note);
    QCOMPARE(LoginForm::borderColor(noted), LoginForm::errorBorderColor);
    QCOMPARE(LoginForm::borderColor(other), LoginForm::normalBorderColor);
    QCOMPARE(authorized.count(), 0);
    QCOMPARE(form.passwordField()->text(), QString("secret"));
    QCOMPARE(QSettings().value("Authentication/last_email"), QVariant());
}

void TestLoginForm::typingClearsBothNotes()
{
    LoginForm form;
    fill(form, "bad", "");
    emit form.loginButton()->clicked();
    QCOMPARE(LoginForm::borderColor(form.emailField()), LoginForm::errorBorderColor);
    QTest::keyClick(form.passwordField(), Qt::Key_A);
    QCOMPARE(LoginForm::borderColor(form.emailField()), LoginForm::normalBorderColor);
    QCOMPARE(LoginForm::note(form.emailField()), QString());
}

void TestLoginForm::successStoresAddressAndClearsPassword()
{
    const QJsonObject appInit{{"user", QJsonObject{{"id", 7}, {"email", "user@x.test"}}}};
    QVERIFY(m_service.script(
        "POST", "/auth/login",
        Reply::withJson(200, QJsonObject{{"token", "tok-secret"}, {"app_init", appInit}})));
    {
        LoginForm form;
        QSignalSpy authorized(&form, &LoginForm::authorized);
        fill(form, "  user@x.test ", "pw");
        emit form.loginButton()->clicked();
        QVERIFY(authorized.wait());
        QCOMPARE(authorized.first().first().toJsonObject(), appInit);
        QCOMPARE(form.passwordField()->text(), QString());
        QVERIFY(form.loginButton()->isEnabled());
        QCOMPARE(QSettings().value("Authentication/last_email").toString(), QString("user@x.test"));
    }
    LoginForm next;
    QCOMPARE(next.emailField()->text(), QString("user@x.test"));
    QCOMPARE(LoginForm::signupUrl(), QUrl("https://tavo.example/signup"));
}

// Enter reaches the button's signal even while it is disabled: a sign-in in flight
// must not queue a second one that signs in again after the first.
void TestLoginForm::enterWhileSigningInSendsNothingMore()
{
    Reply slow = Reply::withJson(200, QJsonObject{{"token", "tok-1"}, {"app_init", QJsonObject()}});
    slow.delayMs = 300;
    QVERIFY(m_service.script("POST", "/auth/login", slow));
    LoginForm form;
    QSignalSpy authorized(&form, &LoginForm::authorized);
    fill(form, "user@x.test", "pw");
    emit form.passwordField()->returnPressed();
    QVERIFY(!form.loginButton()->isEnabled());
    emit form.passwordField()->returnPressed();
    emit form.emailField()->returnPressed();
    QVERIFY(authorized.wait());
    QTest::qWait(600); // room for a queued second sign-in to go out and come back
    QCOMPARE(m_service.received("POST", "/auth/login").size(), 1);
    QCOMPARE(authorized.count(), 1);
    QVERIFY(form.loginButton()->isEnabled());
}

TAVO_TEST_MAIN(TestLoginForm)
#include "tst_loginform.moc"
