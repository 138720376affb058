#include "api/baseapi.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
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
#include <QTimerEvent>
#include <QUrlQuery>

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

BaseAPI::BaseAPI(QObject *parent) : QObject(parent), m_timeoutMs(s_defaultTimeoutMs) {}

BaseAPI::~BaseAPI()
{
    m_queue.clear();
    m_timeoutTimer.stop();
    if (m_reply) // still in flight: it goes on, but nobody hears of it
        m_reply->disconnect(this);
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
    QUrl copy(url);
    QUrlQuery query(copy);
    for (const char *secret : {"access_token", "token"})
        query.removeAllQueryItems(QString::fromLatin1(secret));
    copy.setQuery(query);
    copy.setUserInfo(QString());
    return copy.toString();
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

void BaseAPI::enqueue()
{
    enqueueApiRequest(this);
}

void BaseAPI::sendRequest()
{
    if (m_reply) {
        // A direct send while a reply is in flight: the old reply is no longer reported.
        m_reply->disconnect(this);
        connect(m_reply, &QNetworkReply::finished, m_reply, &QObject::deleteLater);
        m_reply = nullptr;
    }
    m_busy = true;
    m_timeoutTimer.start(m_timeoutMs, Qt::PreciseTimer, this);
    resetError();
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
    connect(reply, &QNetworkReply::downloadProgress, this, &BaseAPI::restartTimeoutTimer);
    connect(reply, &QNetworkReply::uploadProgress, this, &BaseAPI::restartTimeoutTimer);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
    connect(reply, &QNetworkReply::errorOccurred, this, [this, reply] { onReplyError(reply); });
    connect(reply, &QNetworkReply::sslErrors, this, &BaseAPI::onSslErrors);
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
        m_reply->abort();
        m_busy = false;
    }
}

void BaseAPI::abort()
{
    if (!m_reply)
        return;
    m_reply->abort();
    m_busy = false;
    m_timeoutTimer.stop();
}

void BaseAPI::onSslErrors(const QList<QSslError> &errors)
{
    m_busy = false;
    qInfo() << "BaseAPI::onSslErrors" << errors;
    emit sslError(this);
}

void BaseAPI::onReplyError(QNetworkReply *reply)
{
    m_busy = false;
    m_timeoutTimer.stop();
    const QByteArray body = reply->readAll();
    const int netError = reply->error();
    qInfo() << metaObject()->className() << "Error code " << networkErrorName(netError) << body;

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    int status = -2;
    if (statusAttr.isValid())
        status = statusAttr.toInt();
    else
        m_errorMessage = reply->errorString();
    qInfo() << metaObject()->className() << "status code " << status << reply->errorString();
    m_statusCode = status;
    m_networkError = netError;

    if (status == 401) {
        qInfo() << "BaseAPI: authetication error";
        emit authenticationError();
        return;
    }
    parseError(body);
    emit error(this);

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    if (m_manager && m_manager->networkAccessible() == QNetworkAccessManager::NotAccessible) {
        managerSlot() = makeManager();
        qInfo() << metaObject()->className() << ": renewing network manager";
    }
    QT_WARNING_POP
}

void BaseAPI::onReplyFinished(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    m_busy = false;
    m_timeoutTimer.stop();
    if (m_statusCode == -1 && reply->error() == QNetworkReply::NoError) {
        parseHeaders(reply);
        parseReply(reply->readAll());
        qInfo() << metaObject()->className() << "Finished";
        emit finished();
    }
    reply->deleteLater();
    if (m_reply == reply) {
        m_reply = nullptr;
        m_manager.reset();
    }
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
