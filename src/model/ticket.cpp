#include "model/ticket.h"

#include "app/texthelpers.h"
#include "model/imagesource.h"
#include "model/jsonfields.h"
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

// The keys of a ticket in a reply, in the order of ReplyField.
enum ReplyField
{
    FId,
    FIdCompany,
    FIdProject,
    FName,
    FTag1,
    FIdUser,
    FAuthorName,
    FIdAssignedUser,
    FAssigneeName,
    FIdCategory,
    FCategoryName,
    FPriorityWeight,
    FPriorityName,
    FIsBug,
    FIsBlockDueOn,
    FDtaDueOn,
    FDtaCreate,
    FDtaLastEvent,
    FStatus,
    FIsOpen,
    FIsRecentlyResolved,
    FDescription,
    FThumb,
    FThumbMedium,
    FIsStarred,
    FUnreadEvents,
    FSpentTime,
    FSpentTimeBugs,
    FEstimatedTime,
    FPercentDone,
    FIsRead,
    FNumber,
    FDevice,
    FWatchersExclude,
};

const JsonFields &replyFields()
{
    static const JsonFields fields{QLatin1String("id"),
                                   QLatin1String("id_company"),
                                   QLatin1String("id_project"),
                                   QLatin1String("name"),
                                   QLatin1String("tag1"),
                                   QLatin1String("id_user"),
                                   QLatin1String("author_name"),
                                   QLatin1String("id_assigned_user"),
                                   QLatin1String("assignee_name"),
                                   QLatin1String("id_category"),
                                   QLatin1String("category_name"),
                                   QLatin1String("priority_weight"),
                                   QLatin1String("priority_name"),
                                   QLatin1String("is_bug"),
                                   QLatin1String("is_block_due_on"),
                                   QLatin1String("dta_due_on"),
                                   QLatin1String("dta_create"),
                                   QLatin1String("dta_last_event"),
                                   QLatin1String("status"),
                                   QLatin1String("is_open"),
                                   QLatin1String("is_recently_resolved"),
                                   QLatin1String("description"),
                                   QLatin1String("thumb"),
                                   QLatin1String("thumb_medium"),
                                   QLatin1String("is_starred"),
                                   QLatin1String("unread_events"),
                                   QLatin1String("spent_time"),
                                   QLatin1String("spent_time_bugs"),
                                   QLatin1String("estimated_time"),
                                   QLatin1String("percent_done"),
                                   QLatin1String("is_read"),
                                   QLatin1String("number"),
                                   QLatin1String("device"),
                                   QLatin1String("watchersExclude")};
    Q_ASSERT(fields.count() == FWatchersExclude + 1);
    return fields;
}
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
    // What each field takes when its key is missing.
    setId(-1);
    m_idCompany = -1;
    m_idProject = -1;
    m_name = QString();
    m_tag1 = QString();
    m_idUser = -1;
    m_authorName = QString();
    m_idAssignedUser = -1;
    m_assigneeName = QString();
    m_idCategory = -1;
    m_categoryName = QString();
    m_priorityWeight = 0;
    m_priorityName = 0;
    m_isBug = false;
    m_isBlockDueOn = false;
    m_dtaDueOn = QString();
    m_dtaCreate = QDateTime();
    m_dtaLastEvent = QDateTime();
    m_status = QString();
    m_isOpen = false;
    m_isRecentlyResolved = false;
    m_description = QString();
    m_thumbUrl = QString();
    m_thumbSize = QSize(0, 0);
    m_thumbMediumUrl = QString();
    m_thumbMediumSize = QSize(0, 0);
    m_isStarred = false;
    m_unreadEvents = 0;
    m_spentTime = 0;
    m_spentTimeBugs = 0;
    m_estimatedTime = 0;
    m_percentDone = 0.0;
    m_isRead = false;
    m_number = 0;
    m_device = QString();
    m_watchersExclude.clear();

    replyFields().visit(json, [this](int field, const QJsonValue &v) {
        switch (ReplyField(field)) {
        case FId:
            setId(toInt(v, -1));
            break;
        case FIdCompany:
            m_idCompany = toInt(v, -1);
            break;
        case FIdProject:
            m_idProject = toInt(v, -1);
            break;
        case FName:
            m_name = capitalizeFirst(toString(v));
            break;
        case FTag1:
            m_tag1 = capitalizeFirst(toString(v));
            break;
        case FIdUser:
            m_idUser = toInt(v, -1);
            break;
        case FAuthorName:
            m_authorName = toString(v);
            break;
        case FIdAssignedUser:
            m_idAssignedUser = toInt(v, -1);
            break;
        case FAssigneeName:
            m_assigneeName = toString(v);
            break;
        case FIdCategory:
            m_idCategory = toInt(v, -1);
            break;
        case FCategoryName:
            m_categoryName = toString(v);
            break;
        case FPriorityWeight:
            m_priorityWeight = toInt(v, 0);
            break;
        case FPriorityName:
            m_priorityName = toInt(v, 0);
            break;
        case FIsBug:
            m_isBug = toBool(v);
            break;
        case FIsBlockDueOn:
            m_isBlockDueOn = toBool(v);
            break;
        case FDtaDueOn:
            m_dtaDueOn = toString(v);
            break;
        case FDtaCreate:
            m_dtaCreate = toServiceDate(v);
            break;
        case FDtaLastEvent:
            m_dtaLastEvent = toServiceDate(v);
            break;
        case FStatus:
            m_status = toString(v);
            break;
        case FIsOpen:
            m_isOpen = toBool(v);
            break;
        case FIsRecentlyResolved:
            m_isRecentlyResolved = toBool(v);
            break;
        case FDescription:
            m_description = toString(v);
            break;
        case FThumb: {
            const QJsonObject thumb = v.toObject();
            m_thumbUrl = stringAt(thumb, QLatin1String("url"));
            m_thumbSize = readSize(thumb.value(QLatin1String("sizes")).toObject());
            break;
        }
        case FThumbMedium: {
            const QJsonObject medium = v.toObject();
            m_thumbMediumUrl = stringAt(medium, QLatin1String("url"));
            m_thumbMediumSize = readSize(medium.value(QLatin1String("sizes")).toObject());
            break;
        }
        case FIsStarred:
            m_isStarred = toBool(v);
            break;
        case FUnreadEvents:
            m_unreadEvents = toInt(v, 0);
            break;
        case FSpentTime:
            m_spentTime = toInt(v, 0);
            break;
        case FSpentTimeBugs:
            m_spentTimeBugs = toInt(v, 0);
            break;
        case FEstimatedTime:
            m_estimatedTime = toInt(v, 0);
            break;
        case FPercentDone:
            m_percentDone = toDouble(v, 0.0);
            break;
        case FIsRead:
            m_isRead = toBool(v);
            break;
        case FNumber:
            m_number = toInt(v, 0);
            break;
        case FDevice:
            m_device = toString(v);
            break;
        case FWatchersExclude: {
            // Const, so that walking it does not copy the array.
            const QJsonArray watchers = v.toArray();
            for (const QJsonValue &w : watchers) {
                const int idUser = intAt(w.toObject(), QLatin1String("id_user"), -1);
                if (idUser != -1)
                    m_watchersExclude.append(idUser);
            }
            break;
        }
        }
    });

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
