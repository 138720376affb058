#include "mainwindow/loginform.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "api/loginapi.h"
#include "app/uimetrics.h"
#include "widgets/buttonlabel.h"
#include "widgets/lineeditnote.h"
#include "widgets/linklabel.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSpacerItem>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

QFont pixelFont(const QFont &base, int designSize)
{
    QFont f = base;
    f.setPixelSize(uiMetric(designSize));
    return f;
}

} // namespace

const QColor LoginForm::normalBorderColor(0x38, 0x6a, 0xb3);
const QColor LoginForm::errorBorderColor(0xb4, 0x08, 0x00);

LoginForm::LoginForm(QWidget *parent) : QWidget(parent)
{
    buildForm();
    m_loginApi = new LoginAPI(this);
    setLook();

    connect(m_loginApi, &BaseAPI::finished, this, &LoginForm::onLoginSuccess);
    connect(m_loginApi, &BaseAPI::error, this, &LoginForm::onLoginError);
    // The service refuses the address and password with 401: the form's failure,
    // not the end of a session.
    connect(m_loginApi, &BaseAPI::authenticationError, this, &LoginForm::onAuthenticationError);
    connect(m_email, &QLineEdit::textChanged, this, &LoginForm::clearPopoverError);
    connect(m_password, &QLineEdit::textChanged, this, &LoginForm::clearPopoverError);
    connect(m_email, &QLineEdit::returnPressed, m_loginButton, &ButtonLabel::clicked);
    connect(m_password, &QLineEdit::returnPressed, m_loginButton, &ButtonLabel::clicked);
    connect(m_loginButton, &ButtonLabel::clicked, this, &LoginForm::onLoginButtonClicked);
    connect(m_signup, &LinkLabel::clicked, this, &LoginForm::onSignupLabelClicked);

    setLoginMode();
    m_email->setText(lastEmail());
}

LoginForm::~LoginForm() = default;

void LoginForm::buildForm()
{
    setObjectName(QStringLiteral("LoginForm"));
    resize(764, 570);
    setWindowTitle(QStringLiteral("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_4"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *row = new QHBoxLayout(contents);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    row->addLayout(column);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *container = new QWidget(contents);
    container->setObjectName(QStringLiteral("containerWidget"));
    column->addWidget(container);
    column->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *containerLayout = new QVBoxLayout(container);
    containerLayout->setObjectName(QStringLiteral("verticalLayout_2"));

    auto *frame = new QFrame(container);
    frame->setObjectName(QStringLiteral("formFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumWidth(uiMetric(380));
    containerLayout->addWidget(frame);

    auto *form = new QVBoxLayout(frame);
    form->setObjectName(QStringLiteral("verticalLayout_5"));
    form->setAlignment(Qt::AlignHCenter);
    form->setSpacing(uiMetric(23));
    const int margin = uiMetric(20);
    form->setContentsMargins(margin, margin, margin, margin);

    auto *logoBlock = new QVBoxLayout();
    logoBlock->setObjectName(QStringLiteral("verticalLogoLayout"));
    logoBlock->setSpacing(uiMetric(14));
    m_logo = new QLabel(frame);
    m_logo->setObjectName(QStringLiteral("logoLabel"));
    m_tavo = new QLabel(frame);
    m_tavo->setObjectName(QStringLiteral("tavoLabel"));
    logoBlock->addWidget(m_logo);
    logoBlock->addWidget(m_tavo);
    form->addLayout(logoBlock);
    form->addSpacerItem(
        new QSpacerItem(1, uiMetric(15), QSizePolicy::Minimum, QSizePolicy::Minimum));

    m_email = new LineEditNote(frame);
    m_email->setObjectName(QStringLiteral("emailLineEdit"));
    m_password = new LineEditNote(frame);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    form->addWidget(m_email);
    form->addWidget(m_password);
    m_loginButton = new ButtonLabel(frame);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    form->addWidget(m_loginButton);
    form->addSpacerItem(new QSpacerItem(1, uiMetric(45), QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_signup = new LinkLabel(frame);
    m_signup->setObjectName(QStringLiteral("signupLabel"));
    form->addWidget(m_signup);

    scroll->setWidget(contents);
    outer->addWidget(scroll);
}

void LoginForm::setLook()
{
    setWindowIcon(QIcon(QStringLiteral(":/assets/images/logo_new.ico")));
    setStyleSheet(QStringLiteral(".QWidget#scrollAreaWidgetContents { background: %1; }"
                                 ".QFrame#formFrame { background: %1; border: none; }")
                      .arg(QStringLiteral("#2d5da3")));

    m_logo->setAlignment(Qt::AlignCenter);
    const qreal ratio = devicePixelRatioF();
    const QPixmap logo(QStringLiteral(":/assets/images/logo/new_logo_512x512.png"));
    if (!logo.isNull()) {
        QPixmap scaled = logo.scaledToHeight(int(uiMetric(70) * ratio), Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        m_logo->setPixmap(scaled);
    }
    m_tavo->setText(QStringLiteral("TAVO"));
    QFont days(QStringLiteral("Days One"));
    days.setPixelSize(uiMetric(18));
    m_tavo->setFont(days);
    m_tavo->setAlignment(Qt::AlignCenter);

    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setFocus();
    m_email->setFont(pixelFont(m_email->font(), 15));
    m_email->setMaximumWidth(uiMetric(305));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFont(pixelFont(m_email->font(), 15));
    m_password->setFixedHeight(uiMetric(51));
    m_password->setMaximumWidth(uiMetric(305));
    for (LineEditNote *field : {m_email, m_password})
        setFieldLook(field, QString(), normalBorderColor);

    m_loginButton->setText(QStringLiteral("Login"));
    m_loginButton->setFont(pixelFont(m_loginButton->font(), 15));
    m_loginButton->setMaximumWidth(uiMetric(305));
    m_loginButton->setFixedHeight(uiMetric(51));

    m_signup->setText(QStringLiteral("Don't have an account? Register for free"));
    m_signup->setAlignment(Qt::AlignCenter);
    m_signup->setStyleSheet(QStringLiteral("color: %1").arg(QStringLiteral("#7ea8e8")));
    m_signup->setFont(pixelFont(m_signup->font(), 13));
}

QString LoginForm::lastEmail()
{
    QSettings settings;
    return settings.value(QStringLiteral("Authentication/last_email")).toString();
}

void LoginForm::saveLastEmail(const QString &email)
{
    QSettings settings;
    settings.setValue(QStringLiteral("Authentication/last_email"), email);
}

QUrl LoginForm::signupUrl()
{
    return QUrl(ApiConstants::webSiteUrl() + QStringLiteral("/signup"));
}

QString LoginForm::note(const QLineEdit *field)
{
    const auto *noted = qobject_cast<const LineEditNote *>(field);
    return noted ? noted->note() : QString();
}

QColor LoginForm::borderColor(const QLineEdit *field)
{
    const auto *noted = qobject_cast<const LineEditNote *>(field);
    return noted ? noted->borderColor() : QColor();
}

void LoginForm::setFieldLook(LineEditNote *field, const QString &note, const QColor &border)
{
    field->setNote(note);
    // Restyles the field, which also repaints the note.
    field->setBorderColor(border);
}

void LoginForm::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void LoginForm::setLoginMode()
{
    m_password->show();
    m_loginButton->setText(QStringLiteral("Login"));
    clearPopoverError();
    setLoginEnabled(true);
}

void LoginForm::setLoginEnabled(bool enabled)
{
    m_loginButton->setEnabled(enabled);
    if (enabled)
        m_loginButton->stopSpinner();
    else
        m_loginButton->startSpinner();
}

QString LoginForm::simplifiedEmail(const QString &text)
{
    return text.simplified();
}

void LoginForm::onLoginButtonClicked()
{
    submitLogin();
}

void LoginForm::submitLogin()
{
    // Enter emits the button's signal even while it is disabled.
    if (m_loginApi->isBusy())
        return;
    if (!validateEmail())
        return;
    if (!validatePassword())
        return;
    m_lastRequest = m_loginApi;
    enqueueApiRequest(m_loginApi, simplifiedEmail(m_email->text()), m_password->text());
    setLoginEnabled(false);
}

bool LoginForm::validateEmail()
{
    static const QRegularExpression shape(QStringLiteral("^.+@.+\\..+$"));
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const QString email = simplifiedEmail(m_email->text());
    if (shape.match(email).hasMatch() && !blank.match(email).hasMatch())
        return true;
    showFieldError(m_email, QStringLiteral("Email is not a valid email address."));
    return false;
}

bool LoginForm::validatePassword()
{
    if (!m_password->text().isEmpty())
        return true;
    showFieldError(m_password, QStringLiteral("Password can not be blank"));
    return false;
}

void LoginForm::showFieldError(LineEditNote *field, const QString &text)
{
    setFieldLook(field, text, errorBorderColor);
}

void LoginForm::clearPopoverError()
{
    setFieldLook(m_email, QString(), normalBorderColor);
    setFieldLook(m_password, QString(), normalBorderColor);
}

void LoginForm::onLoginSuccess()
{
    // A reply without a token signed nobody in.
    if (!m_loginApi->tokenReceived()) {
        qInfo() << "onLoginError: "
                << "Network problem"
                << "no token in the sign-in reply";
        showFieldError(m_email, QStringLiteral("Network error"));
        setLoginEnabled(true);
        return;
    }
    m_password->clear();
    saveLastEmail(simplifiedEmail(m_email->text()));
    emit authorized(m_loginApi->appInit());
    setLoginEnabled(true);
}

void LoginForm::onLoginError()
{
    BaseAPI *request = m_lastRequest ? m_lastRequest : m_loginApi;
    QString name = request->errorName();
    QString message = request->errorMessage();
    if (request->statusCode() == -2)
        name = QStringLiteral("Network error");
    if (request->isConnectionError()) {
        name = QStringLiteral("Network problem");
        message = QStringLiteral("Network error");
    }
    qInfo() << "onLoginError: " << name << message;
    showFieldError(name.contains(QLatin1String("password")) ? m_password : m_email, message);
    setLoginEnabled(true);
}

void LoginForm::onAuthenticationError()
{
    BaseAPI *request = m_lastRequest ? m_lastRequest : m_loginApi;
    qInfo() << "onLoginError: " << request->errorName() << request->errorMessage();
    showFieldError(m_password, request->errorMessage());
    setLoginEnabled(true);
}

void LoginForm::onSignupLabelClicked()
{
    QDesktopServices::openUrl(signupUrl());
}
