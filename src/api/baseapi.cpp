#include "api/baseapi.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "api/logredaction.h"
#include "app/globals.h"
#include "settings/options.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimerEvent>
#include <QUrlQuery>
#include <QWidget>

#include <limits>

namespace {
int s_defaultTimeoutMs = BaseAPI::defaultTimeoutMs;

QSharedPointer<QNetworkAccessManager> &managerSlot()
{
    static QSharedPointer<QNetworkAccessManager> manager;
    return manager;
}

QSharedPointer<QNetworkAccessManager> makeManager()
{
    return QSharedPointer<QNetworkAccessManager>(new QNetworkAccessManager, &QObject::deleteLater);
}

Options *sessionOptions()
{
    return Globals::instance()->options();
}

bool jsonHoldsKey(const QJsonValue &value, const QString &key)
{
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0 || jsonHoldsKey(it.value(), key))
                return true;
    } else if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            if (jsonHoldsKey(v, key))
                return true;
    }
    return false;
}

QString networkErrorName(int code)
{
    const QMetaEnum e = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char *name = e.valueToKey(code);
    return name ? QString::fromLatin1(name) : QString::number(code);
}
} // namespace

BaseAPI::BaseAPI(QObject *parent) : QObject(parent), m_timeoutMs(s_defaultTimeoutMs)
{
    // A 401 anywhere ends the session. Queued: the window deletes requests while it
    // signs out, never the one still inside its own signal.
    QWidget *window = Globals::instance()->mainWindow();
    if (window && window->metaObject()->indexOfSlot("onLogout()") >= 0)
        m_signOutConnection = connect(this, SIGNAL(authenticationError()), window, SLOT(onLogout()),
                                      Qt::QueuedConnection);
}

void BaseAPI::keepSessionOnAuthenticationError()
{
    disconnect(m_signOutConnection);
}

BaseAPI::~BaseAPI()
{
    dropCalls();
}

void BaseAPI::dropCalls()
{
    m_queue.clear();
    dropParse();
    m_timeoutTimer.stop();
    m_busy = false;
    if (QNetworkReply *reply = m_reply) {
        // Nobody is left to hear of it: stop it and let it go.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void BaseAPI::setDefaultTimeoutInterval(int ms)
{
    s_defaultTimeoutMs = ms;
}

int BaseAPI::defaultTimeoutInterval()
{
    return s_defaultTimeoutMs;
}

QSharedPointer<QNetworkAccessManager> BaseAPI::sharedNetworkManager()
{
    QSharedPointer<QNetworkAccessManager> &slot = managerSlot();
    if (!slot)
        slot = makeManager();
    return slot;
}

void BaseAPI::releaseNetworkManager()
{
    managerSlot().reset();
}

QNetworkAccessManager *BaseAPI::networkManager()
{
    m_manager = sharedNetworkManager();
    return m_manager.data();
}

QUrl BaseAPI::apiUrl(const QString &pathTemplate)
{
    return QUrl(pathTemplate.arg(ApiConstants::apiUrl()));
}

QString BaseAPI::loggableUrl(const QUrl &url)
{
    return LogRedaction::loggableUrl(url);
}

bool BaseAPI::holdsPassword(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return body.toLower().contains("password");
    return jsonHoldsKey(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()),
                        QStringLiteral("password"));
}

QByteArray BaseAPI::versionHeader(const QVersionNumber &v)
{
    const qint64 number =
        qint64(v.majorVersion()) * 1000000 + qint64(v.minorVersion()) * 1000 + v.microVersion();
    return QByteArray::number(number);
}

bool BaseAPI::serverTimeDifference(const QByteArray &value, const QDateTime &localUtc, int *seconds)
{
    if (value.isEmpty())
        return false;
    const QDateTime server =
        QDateTime::fromString(QString::fromLatin1(value).trimmed(), Qt::ISODate);
    if (!server.isValid())
        return false;
    const qint64 diff = localUtc.secsTo(server);
    if (diff > std::numeric_limits<int>::max() || diff < std::numeric_limits<int>::min())
        return false;
    if (seconds)
        *seconds = int(diff);
    return true;
}

bool BaseAPI::isConnectionError() const
{
    switch (m_networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        break;
    }
    return m_statusCode == 500;
}

void BaseAPI::resetError()
{
    m_statusCode = -1;
    m_errorName.clear();
    m_errorMessage.clear();
    m_errorCode = 0;
}

bool BaseAPI::isBusyForCurrentCompany() const
{
    const Options *options = sessionOptions();
    return m_busy && m_reply && m_sentCompanyUid == options->companyUid() &&
           m_sentToken == options->token().value();
}

void BaseAPI::enqueue()
{
    // Without parameters a call repeats the last queued one: that one answers both.
    if (!m_queue.isEmpty())
        return;
    // A read of the same address for the same company is answered by the reply in
    // flight. Parameters set since (another address, a body) make it a call of its own.
    if (isBusyForCurrentCompany() && m_reply->operation() == QNetworkAccessManager::GetOperation &&
        m_reply->request().url() == createRequest().url())
        return;
    enqueueApiRequest(this);
}

void BaseAPI::refresh()
{
    if (!m_queue.isEmpty())
        return;
    enqueueApiRequest(this);
}

void BaseAPI::sendRequest()
{
    dropParse();
    if (QNetworkReply *old = m_reply) {
        // A send while a reply is in flight (or from its failure handler): the old
        // reply is no longer reported, and goes once it is done.
        m_reply = nullptr;
        old->disconnect(this);
        if (old->isFinished())
            old->deleteLater();
        else
            connect(old, &QNetworkReply::finished, old, &QObject::deleteLater);
    }
    ++m_sends;
    m_failedReply = nullptr;
    m_busy = true;
    m_timeoutTimer.start(m_timeoutMs, Qt::PreciseTimer, this);
    resetError();
    m_sentCompanyUid = sessionOptions()->companyUid();
    m_sentToken = sessionOptions()->token().value();
    QNetworkReply *reply = sendNetworkRequest();
    m_reply = reply;
    if (reply)
        attachReply(reply);
    emit started();
}

void BaseAPI::attachReply(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::downloadProgress, this, &BaseAPI::downloadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, &BaseAPI::uploadProgress);
    auto restart = [this, reply] {
        if (reply == m_reply)
            restartTimeoutTimer();
    };
    connect(reply, &QNetworkReply::downloadProgress, this, restart);
    connect(reply, &QNetworkReply::uploadProgress, this, restart);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
    connect(reply, &QNetworkReply::errorOccurred, this, [this, reply] { onReplyError(reply); });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError> &errors) {
        if (reply == m_reply)
            onSslErrors(errors);
    });
}

void BaseAPI::setHeaders(QNetworkRequest &request)
{
    Options *options = sessionOptions();
    request.setRawHeader("Client-Device", "timetracker");
    const QString uid = options->companyUid();
    if (!uid.isEmpty())
        request.setRawHeader("Client-Company", uid.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + options->token().value().toLatin1());

    for (const QByteArray &name : request.rawHeaderList()) {
        if (!name.contains("Authorization"))
            qInfo() << name << request.rawHeader(name);
    }

    request.setRawHeader("Timetracker-App-Ver", versionHeader(Globals::appVersionNumber()));
    request.setRawHeader("Timetracker-App-Sem-Ver", Globals::appVersion().toUtf8());
    request.setRawHeader("Timetracker-Os", "linux");
}

void BaseAPI::restartTimeoutTimer()
{
    if (m_timeoutTimer.isActive())
        m_timeoutTimer.start(m_timeoutMs, Qt::PreciseTimer, this);
}

void BaseAPI::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timeoutTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_timeoutTimer.stop();
    if (m_busy && m_reply) {
        qInfo() << metaObject()->className() << "sendRequest(): request timeout" << m_reply;
        abortReply();
    }
}

void BaseAPI::abort()
{
    if (m_reply) {
        abortReply();
        return;
    }
    if (!m_parsing)
        return;
    // As an aborted reply's, the reading ends and the queue goes on.
    dropParse();
    m_manager.reset();
    runNextQueuedCall();
}

bool BaseAPI::parseReplyLater(const QByteArray &)
{
    return false;
}

void BaseAPI::cancelParse()
{
}

void BaseAPI::dropParse()
{
    if (!m_parsing)
        return;
    m_parsing = false;
    m_busy = false;
    cancelParse();
}

void BaseAPI::replyParsed()
{
    if (!m_parsing)
        return;
    m_parsing = false;
    m_busy = false;
    QPointer<BaseAPI> self(this);
    const quint64 sends = m_sends;
    qInfo() << metaObject()->className() << "Finished";
    emit finished();
    if (!self || m_sends != sends || m_busy)
        return;
    m_manager.reset();
    runNextQueuedCall();
}

// abort() usually finishes the reply at once, and its handling may already have
// sent the next call: the state is cleared only while it still describes this reply.
void BaseAPI::abortReply()
{
    QPointer<BaseAPI> self(this);
    QNetworkReply *reply = m_reply;
    reply->abort();
    if (self && m_reply == reply) {
        m_busy = false;
        m_timeoutTimer.stop();
    }
}

void BaseAPI::onSslErrors(const QList<QSslError> &errors)
{
    m_busy = false;
    QStringList texts;
    for (const QSslError &e : errors)
        texts << LogRedaction::redacted(e.errorString());
    qInfo() << "BaseAPI::onSslErrors" << texts;
    emit sslError(this);
}

void BaseAPI::onReplyError(QNetworkReply *reply)
{
    if (reply != m_reply || reply == m_failedReply)
        return;
    handleFailure(reply);
}

void BaseAPI::handleFailure(QNetworkReply *reply)
{
    m_failedReply = reply;
    m_busy = false;
    m_timeoutTimer.stop();
    const QByteArray body = reply->readAll();
    const int netError = reply->error();
    qInfo() << metaObject()->className() << "Error code " << networkErrorName(netError)
            << LogRedaction::redacted(body);

    // The error string names the URL, query and all.
    const QString errorText = LogRedaction::redacted(reply->errorString());
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    int status = -2;
    if (statusAttr.isValid())
        status = statusAttr.toInt();
    else
        m_errorMessage = errorText;
    qInfo() << metaObject()->className() << "status code " << status << errorText;
    m_statusCode = status;
    m_networkError = netError;

    if (status == 401) {
        qInfo() << "BaseAPI: authetication error";
        emit authenticationError();
        return;
    }
    parseError(body);
    // Owners show and log these texts; the body may echo an address.
    m_errorName = LogRedaction::redacted(m_errorName);
    m_errorMessage = LogRedaction::redacted(m_errorMessage);
    QPointer<BaseAPI> self(this);
    emit error(this);
    if (!self)
        return;

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    if (m_manager && m_manager->networkAccessible() == QNetworkAccessManager::NotAccessible) {
        managerSlot() = makeManager();
        qInfo() << metaObject()->className() << ": renewing network manager";
    }
    QT_WARNING_POP
}

bool BaseAPI::isSuccessStatus(const QVariant &status)
{
    // No redirect is followed: a 3xx is a failure like any other status outside 2xx.
    if (!status.isValid())
        return true;
    const int code = status.toInt();
    return code >= 200 && code <= 299;
}

void BaseAPI::onReplyFinished(QNetworkReply *reply)
{
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    QPointer<BaseAPI> self(this);
    const quint64 sends = m_sends;
    if (reply != m_failedReply &&
        (reply->error() != QNetworkReply::NoError ||
         !isSuccessStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute)))) {
        handleFailure(reply);
        if (!self)
            return;
    }
    const bool failed = reply == m_failedReply || m_sends != sends;
    // From here the object no longer describes this reply; a handler may send anew.
    if (m_reply == reply) {
        m_reply = nullptr;
        m_busy = false;
        m_timeoutTimer.stop();
    }
    if (m_failedReply == reply)
        m_failedReply = nullptr;
    reply->deleteLater();
    if (!failed) {
        parseHeaders(reply);
        const QByteArray body = reply->readAll();
        // Busy until read: the queue waits too.
        m_parsing = true;
        m_busy = true;
        if (parseReplyLater(body))
            return;
        m_parsing = false;
        m_busy = false;
        parseReply(body);
        qInfo() << metaObject()->className() << "Finished";
        emit finished();
        if (!self)
            return;
    }
    // A handler that sent again keeps the queue waiting for that reply.
    if (m_sends != sends)
        return;
    m_manager.reset();
    runNextQueuedCall();
}

void BaseAPI::runNextQueuedCall()
{
    if (m_queue.isEmpty())
        return;
    std::function<void()> call = m_queue.takeFirst();
    call();
}

void BaseAPI::parseHeaders(QNetworkReply *reply)
{
    Options *options = sessionOptions();
    const QByteArray raw = reply->rawHeader("Company-Current-Date");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int diff = 0;
    // A reply without a usable date keeps the last known difference.
    const bool ok = serverTimeDifference(raw, now, &diff);
    if (ok)
        options->setServerTimeDifference(diff);
    qInfo() << "Company-Current-Date:" << raw
            << QDateTime::fromString(QString::fromLatin1(raw).trimmed(), Qt::ISODate)
            << ", serverTimeDifference =" << options->serverTimeDifference();

    bool numberOk = false;
    const quint64 stamp = reply->rawHeader("Company-Updated").trimmed().toULongLong(&numberOk);
    if (numberOk && stamp != 0)
        options->setCompanyUpdated(qint64(stamp));
}

void BaseAPI::parseError(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    const bool parsed = err.error == QJsonParseError::NoError;
    if (!parsed && m_errorMessage.isEmpty()) {
        m_errorName = tr("Can't parse error data JSON");
        m_errorMessage = QString::fromUtf8(body);
    }
    const QJsonObject o = doc.object();
    switch (m_statusCode) {
    case 400:
    case 403:
    case 404:
    case 405:
    case 410:
    case 500:
        m_errorName = o.value(QLatin1String("name")).toString();
        m_errorMessage = o.value(QLatin1String("message")).toString();
        m_errorCode = o.value(QLatin1String("code")).toInt();
        break;
    case 417: {
        const QJsonObject first = o.value(QLatin1String("first_errors")).toObject();
        if (!first.isEmpty()) {
            const QString key = first.keys().first();
            m_errorName = key;
            const QJsonValue text = first.value(key);
            m_errorMessage = text.isArray() ? text.toArray().first().toString() : text.toString();
        }
        break;
    }
    default:
        break;
    }
}
