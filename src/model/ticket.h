#pragma once

#include "model/entitybase.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

// One ticket (issue) of a project as the service reports it.
class Ticket : public EntityBase
{
    Q_OBJECT
public:
    explicit Ticket(QObject *parent = nullptr);

    int idCompany() const { return m_idCompany; }
    int idProject() const { return m_idProject; }
    int idUser() const { return m_idUser; }
    int idAssignedUser() const { return m_idAssignedUser; }
    int idCategory() const { return m_idCategory; }
    int priorityWeight() const { return m_priorityWeight; }
    int priorityName() const { return m_priorityName; }
    int spentTime() const { return m_spentTime; }
    int spentTimeBugs() const { return m_spentTimeBugs; }
    int estimatedTime() const { return m_estimatedTime; }
    int number() const { return m_number; }
    double percentDone() const { return m_percentDone; }
    int unreadEvents() const { return m_unreadEvents; }
    bool isBlockDueOn() const { return m_isBlockDueOn; }
    QDateTime dtaCreate() const { return m_dtaCreate; }
    QDateTime dtaLastEvent() const { return m_dtaLastEvent; }
    QString dtaDueOn() const { return m_dtaDueOn; }
    QString name() const { return m_name; }
    QString tag1() const { return m_tag1; }
    QString authorName() const { return m_authorName; }
    QString assigneeName() const { return m_assigneeName; }
    QString categoryName() const { return m_categoryName; }
    QString status() const { return m_status; }
    QString description() const { return m_description; }
    QString thumbUrl() const { return m_thumbUrl; }
    QString thumbMediumUrl() const { return m_thumbMediumUrl; }
    QString device() const { return m_device; }
    QSize thumbSize() const { return m_thumbSize; }
    QSize thumbMediumSize() const { return m_thumbMediumSize; }
    QPixmap thumb() const { return m_thumb; }
    bool isBug() const { return m_isBug; }
    bool isOpen() const { return m_isOpen; }
    bool isRecentlyResolved() const { return m_isRecentlyResolved; }
    bool isStarred() const { return m_isStarred; }
    bool isRead() const { return m_isRead; }
    QList<int> watchersExclude() const { return m_watchersExclude; }

    // The number of the priority picture: weights from 22 give 1 onwards.
    int priorityIndex() const { return m_priorityWeight - 21; }

    void setName(const QString &name);
    void setTag1(const QString &tag);
    // These three announce dataUpdated every time, also for an unchanged value.
    void setUnreadEvents(int count);
    void setSpentTime(int seconds);
    void setSpentTimeBugs(int seconds);
    void decrementUnreadEvents();

    static QSize readSize(const QJsonObject &sizes);

public slots:
    void fromJson(const QJsonObject &json) override;
    void clear() override;
    QVariant toVariantMap() const override;
    void fromVariantMap(const QVariant &value) override;

private:
    int m_idCompany = -1;
    int m_idProject = -1;
    int m_idUser = -1;
    int m_idAssignedUser = -1;
    int m_idCategory = -1;
    int m_priorityWeight = -1;
    int m_priorityName = 0;
    int m_spentTime = 0;
    int m_spentTimeBugs = 0;
    int m_estimatedTime = -1;
    int m_number = -1;
    double m_percentDone = 0.0;
    int m_unreadEvents = 0;
    bool m_isBlockDueOn = false;
    QDateTime m_dtaCreate;
    QDateTime m_dtaLastEvent;
    QString m_dtaDueOn;
    QString m_name;
    QString m_tag1;
    QString m_authorName;
    QString m_assigneeName;
    QString m_categoryName;
    QString m_status;
    QString m_description;
    QString m_thumbUrl;
    QString m_thumbMediumUrl;
    QString m_device;
    QSize m_thumbSize;
    QSize m_thumbMediumSize;
    QPixmap m_thumb;
    bool m_isBug = false;
    bool m_isOpen = false;
    bool m_isRecentlyResolved = false;
    bool m_isStarred = false;
    bool m_isRead = false;
    QList<int> m_watchersExclude;
};
