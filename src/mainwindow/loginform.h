#pragma once

#include "widgets/lineeditnote.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QWidget>

class BaseAPI;
class ButtonLabel;
class LinkLabel;
class LoginAPI;
class QLabel;
class QLineEdit;

// The sign-in page: checks the address and the password, sends the sign-in request,
// shows a failure as a note on the field it concerns, remembers the last address that
// signed in and hands the reply's "app_init" object on.
class LoginForm : public QWidget
{
    Q_OBJECT

public:
    explicit LoginForm(QWidget *parent = nullptr);
    ~LoginForm() override;

    // "last_email" of the group "Authentication"; empty when absent.
    static QString lastEmail();
    // The service's sign-up page.
    static QUrl signupUrl();

    static const QColor normalBorderColor; // #386ab3
    static const QColor errorBorderColor;  // #b40800

    // For the window and the tests.
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    ButtonLabel *loginButton() const { return m_loginButton; }
    LinkLabel *signupLabel() const { return m_signup; }
    LoginAPI *loginApi() const { return m_loginApi; }
    // The note and border colour a field shows.
    static QString note(const QLineEdit *field);
    static QColor borderColor(const QLineEdit *field);

signals:
    void authorized(QJsonObject appInitObj);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onLoginButtonClicked();
    void onLoginSuccess();
    void onLoginError();
    void onAuthenticationError();
    void clearPopoverError();
    void onSignupLabelClicked();

private:
    void buildForm();
    void setLook();
    void setLoginMode();
    void setLoginEnabled(bool enabled);
    void submitLogin();
    bool validateEmail();
    bool validatePassword();
    void showFieldError(LineEditNote *field, const QString &text);
    static void setFieldLook(LineEditNote *field, const QString &note, const QColor &border);
    void saveLastEmail(const QString &email);
    static QString simplifiedEmail(const QString &text);

    LineEditNote *m_email = nullptr;
    LineEditNote *m_password = nullptr;
    ButtonLabel *m_loginButton = nullptr;
    LinkLabel *m_signup = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_tavo = nullptr;
    LoginAPI *m_loginApi = nullptr;
    BaseAPI *m_lastRequest = nullptr;
};
