#include "model/user.h"

#include "api/enqueueapirequest.h"
#include "api/userapi.h"
#include "api/userforeignapi.h"
#include "model/imagesource.h"
#include "model/jsonread.h"

#include <QNetworkReply>
#include <QPointer>
#include <QVariantMap>

namespace {
// 1 is the only value the service uses for "on"; JSON true or the text "1" are not it.
bool flagFromNumber(const QJsonValue &v)
{
    return v.toInt(0) == 1;
}
} // namespace

User::User(QObject *parent) : QObject(parent)
{
    reset();
}

QDateTime User::parseServiceDate(const QString &text)
{
    return JsonRead::parseServiceDate(text);
}

void User::setDtaActivity(const QString &text)
{
    m_dtaActivity = parseServiceDate(text);
}

void User::reset()
{
    clearIdentity();
    m_id = -1;
    m_name.clear();
    m_avatarUrl.clear();
    m_isOnline = false;
    m_dtaActivity = QDateTime();
    m_timezoneOffset = 0;
    m_avatar = QPixmap();
}

void User::clearIdentity()
{
    m_idCompany = -1;
    m_idIssueWorking = -1;
    m_issueWorking = 0;
    m_isTimerWorking = false;
    m_dtaTimerActivity = QDateTime();
    m_role.clear();
    m_email.clear();
    m_emailSignature.clear();
    m_settingsMd5.clear();
}

void User::fromJson(const QJsonObject &obj)
{
    m_id = obj.value(QLatin1String("id")).toInt(-1);
    m_idCompany = obj.value(QLatin1String("id_company")).toInt(-1);
    m_role = obj.value(QLatin1String("role")).toString();
    m_name = obj.value(QLatin1String("name")).toString();
    m_avatarUrl = obj.value(QLatin1String("avatar_url")).toString();
    m_isOnline = flagFromNumber(obj.value(QLatin1String("is_online")));
    m_dtaActivity = parseServiceDate(obj.value(QLatin1String("dta_activity")).toString());
    m_dtaTimerActivity =
        parseServiceDate(obj.value(QLatin1String("dta_timer_activity")).toString());
    m_isTimerWorking = flagFromNumber(obj.value(QLatin1String("is_timer_online")));
    m_idIssueWorking = obj.value(QLatin1String("id_issue_working")).toInt(-1);
    m_timezoneOffset = obj.value(QLatin1String("timezone_offset")).toInt(0);
    m_issueWorking = obj.value(QLatin1String("issue_working")).toInt(0);
    m_email = obj.value(QLatin1String("email")).toString();
    m_emailSignature = obj.value(QLatin1String("email_signature")).toString();
    m_settingsMd5 = obj.value(QLatin1String("settings_md5")).toString();
    setPixmap(m_avatarUrl, &m_avatar);
    m_loaded = true;
}

QVariant User::toVariantMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), m_id);
    m.insert(QStringLiteral("idCompany"), m_idCompany);
    m.insert(QStringLiteral("role"), m_role);
    m.insert(QStringLiteral("name"), m_name);
    m.insert(QStringLiteral("avatarUrl"), m_avatarUrl);
    m.insert(QStringLiteral("isOnline"), m_isOnline);
    m.insert(QStringLiteral("dtaActivity"), m_dtaActivity);
    m.insert(QStringLiteral("dtaTimerActivity"), m_dtaTimerActivity);
    m.insert(QStringLiteral("isTimerWorking"), m_isTimerWorking);
    m.insert(QStringLiteral("idIssueWorking"), m_idIssueWorking);
    m.insert(QStringLiteral("timeZone"), m_timezoneOffset);
    m.insert(QStringLiteral("issueWorking"), m_issueWorking);
    m.insert(QStringLiteral("email"), m_email);
    m.insert(QStringLiteral("emailSignature"), m_emailSignature);
    m.insert(QStringLiteral("settingsMd5"), m_settingsMd5);
    m.insert(QStringLiteral("userSettings"), m_settings.toVariantMap());
    m.insert(QStringLiteral("authItems"), m_authItems.toVariantMap());
    m.insert(QStringLiteral("avatarPixamp"), m_avatar);
    return m;
}

void User::fromVariantMap(const QVariant &v)
{
    if (!v.isValid())
        return;
    const QVariantMap m = v.toMap();
    m_id = m.value(QStringLiteral("id")).toInt();
    m_idCompany = m.value(QStringLiteral("idCompany")).toInt();
    m_role = m.value(QStringLiteral("role")).toString();
    m_name = m.value(QStringLiteral("name")).toString();
    m_avatarUrl = m.value(QStringLiteral("avatarUrl")).toString();
    m_isOnline = m.value(QStringLiteral("isOnline")).toBool();
    m_dtaActivity = m.value(QStringLiteral("dtaActivity")).toDateTime();
    m_dtaTimerActivity = m.value(QStringLiteral("dtaTimerActivity")).toDateTime();
    m_isTimerWorking = m.value(QStringLiteral("isTimerWorking")).toBool();
    m_idIssueWorking = m.value(QStringLiteral("idIssueWorking")).toInt();
    m_timezoneOffset = m.value(QStringLiteral("timeZone")).toInt();
    m_issueWorking = m.value(QStringLiteral("issueWorking")).toInt();
    m_email = m.value(QStringLiteral("email")).toString();
    m_emailSignature = m.value(QStringLiteral("emailSignature")).toString();
    m_settingsMd5 = m.value(QStringLiteral("settingsMd5")).toString();
    m_settings.fromVariantMap(m.value(QStringLiteral("userSettings")));
    m_authItems.fromVariantMap(m.value(QStringLiteral("authItems")));
    m_avatar = qvariant_cast<QPixmap>(m.value(QStringLiteral("avatarPixamp")));
    if (!m_avatarUrl.isEmpty() && !m_avatar.isNull()) {
        // The stored picture serves the next lookup of its address without a download.
        if (ImageSource *source = ImageSource::current())
            source->cachePixmap(m_avatarUrl, m_avatar);
        ++m_pixmapLoads; // a download still under way is of an older address
        emit updated();
    } else {
        // Quiet for an empty or cached address: only an arrival announces the picture.
        m_loaded = false;
        setPixmap(m_avatarUrl, &m_avatar);
    }
    m_loaded = true;
}

void User::setPixmap(const QString &url, QPixmap *target)
{
    const quint64 load = ++m_pixmapLoads;
    if (url.isEmpty()) {
        *target = QPixmap();
        if (m_loaded)
            emit updated();
        return;
    }
    ImageSource *source = ImageSource::current();
    if (!source) {
        *target = QPixmap();
        return;
    }
    QPointer<User> self(this);
    *target = source->getPixmap(url, this, [self, target, load](const QPixmap &pixmap) {
        // Only the latest load writes: an earlier address arriving late is not the user's any more.
        if (!self || self->m_pixmapLoads != load)
            return;
        *target = pixmap;
        if (self->m_loaded)
            emit self->updated();
    });
}

// A reply is new data: it is announced even when the picture stays as it was (no
// address, or one already cached), which the restoring alone would keep quiet.
void User::copyFrom(User *source)
{
    const bool restoresPicture = !source->avatarUrl().isEmpty() && !source->avatar().isNull();
    fromVariantMap(source->toVariantMap());
    if (!restoresPicture)
        emit updated();
}

void User::requestUpdate()
{
    if (!m_userApi) {
        m_userApi = new UserAPI(m_id, this);
        UserAPI *api = m_userApi;
        connect(api, &BaseAPI::finished, this, [this, api] { copyFrom(api->user()); });
        connect(api, &BaseAPI::error, this, [this](BaseAPI *failed) {
            // A member the service does not know by this route may belong to another company.
            if (failed->networkError() == QNetworkReply::ContentNotFoundError)
                requestForeignUser();
        });
    }
    enqueueApiRequest(m_userApi);
}

void User::requestForeignUser()
{
    if (!m_userForeignApi) {
        m_userForeignApi = new UserForeignAPI(m_id, this);
        UserForeignAPI *api = m_userForeignApi;
        connect(api, &BaseAPI::finished, this, [this, api] {
            // The reply lists the users it found; one of another id (or none) is not this member.
            if (api->user()->id() != api->userId())
                return;
            copyFrom(api->user());
        });
    }
    enqueueApiRequest(m_userForeignApi);
}
