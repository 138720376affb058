#include "model/ticket.h"

#include "app/texthelpers.h"
#include "model/imagesource.h"
#include "model/jsonread.h"

#include <QJsonArray>
#include <QVariantList>
#include <QVariantMap>

namespace {
// Stored-form keys. The last three are kept so that a stored or copied ticket
// does not lose its due date, its lock and its excluded watchers.
const QString kId = QStringLiteral("id");
const QString kIdCompany = QStringLiteral("idCompany");
const QString kIdProject = QStringLiteral("idProject");
const QString kIdUser = QStringLiteral("idUser");
const QString kIdAssignedUser = QStringLiteral("idAssignedUser");
const QString kIdCategory = QStringLiteral("idCategory");
const QString kPriorityWeight = QStringLiteral("priorityWeight");
const QString kPriorityName = QStringLiteral("priorityName");
const QString kSpentTime = QStringLiteral("spentTime");
const QString kSpentTimeBugs = QStringLiteral("spentTimeBugs");
const QString kEstimatedTime = QStringLiteral("estimatedTime");
const QString kNumber = QStringLiteral("number");
const QString kPercentDone = QStringLiteral("percentDone");
const QString kUnreadEvents = QStringLiteral("unreadEvents");
const QString kDtaCreate = QStringLiteral("dtaCreate");
const QString kDtaLastEvent = QStringLiteral("dtaLastEvent");
const QString kName = QStringLiteral("name");
const QString kTag1 = QStringLiteral("tag1");
const QString kAuthorName = QStringLiteral("authorName");
const QString kAssigneeName = QStringLiteral("assigneeName");
const QString kCategoryName = QStringLiteral("categoryName");
const QString kStatus = QStringLiteral("status");
const QString kDescription = QStringLiteral("description");
const QString kThumbUrl = QStringLiteral("thumbUrl");
const QString kThumbMediumUrl = QStringLiteral("thumbMediumUrl");
const QString kDevice = QStringLiteral("device");
const QString kThumbSize = QStringLiteral("thumbSize");
const QString kThumbMediumSize = QStringLiteral("thumbMediumSize");
const QString kThumb = QStringLiteral("thumbPixamp");
const QString kIsBug = QStringLiteral("isBug");
const QString kIsOpen = QStringLiteral("isOpen");
const QString kIsRecentlyResolved = QStringLiteral("isRecentlyResolved");
const QString kIsStarred = QStringLiteral("isStarred");
const QString kIsRead = QStringLiteral("isRead");
const QString kDtaDueOn = QStringLiteral("dtaDueOn");
const QString kIsBlockDueOn = QStringLiteral("isBlockDueOn");
const QString kWatchersExclude = QStringLiteral("watchersExclude");
} // namespace

Ticket::Ticket(QObject *parent) : EntityBase(parent) {}

QSize Ticket::readSize(const QJsonObject &sizes)
{
    return JsonRead::toSize(sizes);
}

void Ticket::setName(const QString &name)
{
    m_name = capitalizeFirst(name);
}

void Ticket::setTag1(const QString &tag)
{
    m_tag1 = capitalizeFirst(tag);
}

void Ticket::setUnreadEvents(int count)
{
    m_unreadEvents = count;
    emit dataUpdated();
}

void Ticket::setSpentTime(int seconds)
{
    m_spentTime = seconds;
    emit dataUpdated();
}

void Ticket::setSpentTimeBugs(int seconds)
{
    m_spentTimeBugs = seconds;
    emit dataUpdated();
}

void Ticket::decrementUnreadEvents()
{
    if (m_unreadEvents <= 0)
        return;
    --m_unreadEvents;
    emit dataUpdated();
}

void Ticket::fromJson(const QJsonObject &json)
{
    using namespace JsonRead;
    setId(intAt(json, QLatin1String("id"), -1));
    m_idCompany = intAt(json, QLatin1String("id_company"), -1);
    m_idProject = intAt(json, QLatin1String("id_project"), -1);
    setName(stringAt(json, QLatin1String("name")));
    setTag1(stringAt(json, QLatin1String("tag1")));
    m_idUser = intAt(json, QLatin1String("id_user"), -1);
    m_authorName = stringAt(json, QLatin1String("author_name"));
    m_idAssignedUser = intAt(json, QLatin1String("id_assigned_user"), -1);
    m_assigneeName = stringAt(json, QLatin1String("assignee_name"));
    m_idCategory = intAt(json, QLatin1String("id_category"), -1);
    m_categoryName = stringAt(json, QLatin1String("category_name"));
    m_priorityWeight = intAt(json, QLatin1String("priority_weight"), 0);
    m_priorityName = intAt(json, QLatin1String("priority_name"), 0);
    m_isBug = boolAt(json, QLatin1String("is_bug"));
    m_isBlockDueOn = boolAt(json, QLatin1String("is_block_due_on"));
    m_dtaDueOn = stringAt(json, QLatin1String("dta_due_on"));
    m_dtaCreate = dateAt(json, QLatin1String("dta_create"));
    m_dtaLastEvent = dateAt(json, QLatin1String("dta_last_event"));
    m_status = stringAt(json, QLatin1String("status"));
    m_isOpen = boolAt(json, QLatin1String("is_open"));
    m_isRecentlyResolved = boolAt(json, QLatin1String("is_recently_resolved"));
    m_description = stringAt(json, QLatin1String("description"));

    const QJsonObject thumb = json.value(QLatin1String("thumb")).toObject();
    m_thumbUrl = stringAt(thumb, QLatin1String("url"));
    m_thumbSize = readSize(thumb.value(QLatin1String("sizes")).toObject());
    const QJsonObject medium = json.value(QLatin1String("thumb_medium")).toObject();
    m_thumbMediumUrl = stringAt(medium, QLatin1String("url"));
    m_thumbMediumSize = readSize(medium.value(QLatin1String("sizes")).toObject());

    m_isStarred = boolAt(json, QLatin1String("is_starred"));
    m_unreadEvents = intAt(json, QLatin1String("unread_events"), 0);
    m_spentTime = intAt(json, QLatin1String("spent_time"), 0);
    m_spentTimeBugs = intAt(json, QLatin1String("spent_time_bugs"), 0);
    m_estimatedTime = intAt(json, QLatin1String("estimated_time"), 0);
    m_percentDone = toDouble(json.value(QLatin1String("percent_done")), 0.0);
    m_isRead = boolAt(json, QLatin1String("is_read"));
    m_number = intAt(json, QLatin1String("number"), 0);
    m_device = stringAt(json, QLatin1String("device"));

    m_watchersExclude.clear();
    const QJsonArray watchers = json.value(QLatin1String("watchersExclude")).toArray();
    for (const QJsonValue &w : watchers) {
        const int idUser = intAt(w.toObject(), QLatin1String("id_user"), -1);
        if (idUser != -1)
            m_watchersExclude.append(idUser);
    }

    setPixmap(m_thumbUrl, &m_thumb);
}

void Ticket::clear()
{
    setId(-1);
    m_idCompany = -1;
    m_idProject = -1;
    m_idUser = -1;
    m_idAssignedUser = -1;
    m_idCategory = -1;
    m_priorityWeight = 0;
    m_priorityName = 0;
    m_spentTime = 0;
    m_spentTimeBugs = 0;
    m_estimatedTime = 0;
    m_number = 0;
    m_unreadEvents = 0;
    m_percentDone = 0.0;
    m_dtaCreate = QDateTime();
    m_dtaLastEvent = QDateTime();
    m_name.clear();
    m_tag1.clear();
    m_authorName.clear();
    m_assigneeName.clear();
    m_categoryName.clear();
    m_status.clear();
    m_description.clear();
    m_thumbUrl.clear();
    m_thumbMediumUrl.clear();
    m_device.clear();
    m_thumbSize = QSize();
    m_thumbMediumSize = QSize();
    m_isBug = false;
    m_isOpen = false;
    m_isRecentlyResolved = false;
    m_isStarred = false;
    m_isRead = false;
    m_watchersExclude.clear();
}

QVariant Ticket::toVariantMap() const
{
    QVariantMap m;
    m.insert(kId, id());
    m.insert(kIdCompany, m_idCompany);
    m.insert(kIdProject, m_idProject);
    m.insert(kIdUser, m_idUser);
    m.insert(kIdAssignedUser, m_idAssignedUser);
    m.insert(kIdCategory, m_idCategory);
    m.insert(kPriorityWeight, m_priorityWeight);
    m.insert(kPriorityName, m_priorityName);
    m.insert(kSpentTime, m_spentTime);
    m.insert(kSpentTimeBugs, m_spentTimeBugs);
    m.insert(kEstimatedTime, m_estimatedTime);
    m.insert(kNumber, m_number);
    m.insert(kPercentDone, m_percentDone);
    m.insert(kUnreadEvents, m_unreadEvents);
    m.insert(kDtaCreate, m_dtaCreate);
    m.insert(kDtaLastEvent, m_dtaLastEvent);
    m.insert(kName, m_name);
    m.insert(kTag1, m_tag1);
    m.insert(kAuthorName, m_authorName);
    m.insert(kAssigneeName, m_assigneeName);
    m.insert(kCategoryName, m_categoryName);
    m.insert(kStatus, m_status);
    m.insert(kDescription, m_description);
    m.insert(kThumbUrl, m_thumbUrl);
    m.insert(kThumbMediumUrl, m_thumbMediumUrl);
    m.insert(kDevice, m_device);
    m.insert(kThumbSize, m_thumbSize);
    m.insert(kThumbMediumSize, m_thumbMediumSize);
    m.insert(kThumb, m_thumb);
    m.insert(kIsBug, m_isBug);
    m.insert(kIsOpen, m_isOpen);
    m.insert(kIsRecentlyResolved, m_isRecentlyResolved);
    m.insert(kIsStarred, m_isStarred);
    m.insert(kIsRead, m_isRead);
    m.insert(kDtaDueOn, m_dtaDueOn);
    m.insert(kIsBlockDueOn, m_isBlockDueOn);
    QVariantList watchers;
    for (int idUser : m_watchersExclude)
        watchers.append(idUser);
    m.insert(kWatchersExclude, watchers);
    return m;
}

void Ticket::fromVariantMap(const QVariant &value)
{
    if (!value.isValid())
        return;
    clear();
    const QVariantMap m = value.toMap();
    setId(m.value(kId).toInt());
    m_idCompany = m.value(kIdCompany).toInt();
    m_idProject = m.value(kIdProject).toInt();
    m_idUser = m.value(kIdUser).toInt();
    m_idAssignedUser = m.value(kIdAssignedUser).toInt();
    m_idCategory = m.value(kIdCategory).toInt();
    m_priorityWeight = m.value(kPriorityWeight).toInt();
    m_priorityName = m.value(kPriorityName).toInt();
    m_spentTime = m.value(kSpentTime).toInt();
    m_spentTimeBugs = m.value(kSpentTimeBugs).toInt();
    m_estimatedTime = m.value(kEstimatedTime).toInt();
    m_number = m.value(kNumber).toInt();
    m_percentDone = m.value(kPercentDone).toDouble();
    m_unreadEvents = m.value(kUnreadEvents).toInt();
    m_dtaCreate = m.value(kDtaCreate).toDateTime();
    m_dtaLastEvent = m.value(kDtaLastEvent).toDateTime();
    setName(m.value(kName).toString());
    setTag1(m.value(kTag1).toString());
    m_authorName = m.value(kAuthorName).toString();
    m_assigneeName = m.value(kAssigneeName).toString();
    m_categoryName = m.value(kCategoryName).toString();
    m_status = m.value(kStatus).toString();
    m_description = m.value(kDescription).toString();
    m_thumbUrl = m.value(kThumbUrl).toString();
    m_thumbMediumUrl = m.value(kThumbMediumUrl).toString();
    m_device = m.value(kDevice).toString();
    m_thumbSize = m.value(kThumbSize).toSize();
    m_thumbMediumSize = m.value(kThumbMediumSize).toSize();
    m_isBug = m.value(kIsBug).toBool();
    m_isOpen = m.value(kIsOpen).toBool();
    m_isRecentlyResolved = m.value(kIsRecentlyResolved).toBool();
    m_isStarred = m.value(kIsStarred).toBool();
    m_isRead = m.value(kIsRead).toBool();
    m_dtaDueOn = m.value(kDtaDueOn).toString();
    m_isBlockDueOn = m.value(kIsBlockDueOn).toBool();
    for (const QVariant &w : m.value(kWatchersExclude).toList())
        m_watchersExclude.append(w.toInt());

    const QVariant thumb = m.value(kThumb);
    m_thumb = thumb.userType() == QMetaType::QPixmap ? thumb.value<QPixmap>() : QPixmap();
    if (!m_thumbUrl.isEmpty() && !m_thumb.isNull()) {
        if (ImageSource *source = ImageSource::current())
            source->cachePixmap(m_thumbUrl, m_thumb);
    }
}
