#include "model/project.h"

#include "model/imagesource.h"
#include "model/jsonread.h"

#include <QVariantMap>

namespace {
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kUid = QStringLiteral("uid");
const QString kLogoUrl = QStringLiteral("logoUrl");
const QString kPosition = QStringLiteral("position");
const QString kIsActive = QStringLiteral("isActive");
const QString kIsOwnerWatcher = QStringLiteral("isOwnerWatcher");
const QString kIdChannel = QStringLiteral("idChannel");
const QString kUnreadCount = QStringLiteral("events_count");
const QString kLogo = QStringLiteral("logoPixamp");

std::function<bool()> &connectedProbe()
{
    static std::function<bool()> probe;
    return probe;
}
} // namespace

Project::Project(QObject *parent) : EntityBase(parent)
{
    clear();
}

void Project::setConnectedProbe(std::function<bool()> probe)
{
    connectedProbe() = std::move(probe);
}

void Project::fromJson(const QJsonObject &json)
{
    using namespace JsonRead;
    setId(intAt(json, QLatin1String("id"), -1));
    m_name = stringAt(json, QLatin1String("name"));
    m_uid = stringAt(json, QLatin1String("uid"));
    m_logoUrl = stringAt(json, QLatin1String("logo_url"));
    m_position = intAt(json, QLatin1String("position"), -1);
    m_isActive = boolAt(json, QLatin1String("is_active"));
    m_isOwnerWatcher = boolAt(json, QLatin1String("is_owner_watcher"));
    m_idChannel = intAt(json, QLatin1String("id_channel"), -1);
    loadLogo();
}

void Project::loadLogo()
{
    const auto &probe = connectedProbe();
    if (probe && probe())
        setPixmap(m_logoUrl, &m_logo);
}

void Project::clear()
{
    setId(-1);
    m_name.clear();
    m_uid.clear();
    m_logoUrl.clear();
    m_position = -1;
    m_isActive = false;
    m_isOwnerWatcher = false;
    m_idChannel = -1;
    m_unreadCount = 0;
}

QVariant Project::toVariantMap() const
{
    QVariantMap m;
    m.insert(kId, id());
    m.insert(kName, m_name);
    m.insert(kUid, m_uid);
    m.insert(kLogoUrl, m_logoUrl);
    m.insert(kPosition, m_position);
    m.insert(kIsActive, m_isActive);
    m.insert(kIsOwnerWatcher, m_isOwnerWatcher);
    m.insert(kIdChannel, m_idChannel);
    m.insert(kUnreadCount, m_unreadCount);
    m.insert(kLogo, m_logo);
    return m;
}

void Project::fromVariantMap(const QVariant &value)
{
    if (!value.isValid())
        return;
    const QVariantMap m = value.toMap();
    setId(m.value(kId).toInt());
    m_name = m.value(kName).toString();
    m_uid = m.value(kUid).toString();
    m_logoUrl = m.value(kLogoUrl).toString();
    m_position = m.value(kPosition).toInt();
    m_isActive = m.value(kIsActive).toBool();
    m_isOwnerWatcher = m.value(kIsOwnerWatcher).toBool();
    m_idChannel = m.value(kIdChannel).toInt();
    m_unreadCount = m.value(kUnreadCount).toInt();
    const QVariant logo = m.value(kLogo);
    m_logo = logo.userType() == QMetaType::QPixmap ? logo.value<QPixmap>() : QPixmap();
    if (!m_logoUrl.isEmpty() && !m_logo.isNull()) {
        if (ImageSource *source = ImageSource::current())
            source->cachePixmap(m_logoUrl, m_logo);
    }
    loadLogo();
}
