#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPixmap>
#include <QVariant>

// Common base of the service's entities kept in collections: the service id,
// the late-change signal and the four conversions each entity defines.
class EntityBase : public QObject
{
    Q_OBJECT
public:
    explicit EntityBase(QObject *parent = nullptr);

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    // Loads the picture at `url` into `target`, a picture member of this entity.
    // An empty address nulls it and announces the change at once; a cached
    // picture is taken silently; otherwise it is null until the download arrives.
    // A later call for the same member wins over a download still on its way.
    void setPixmap(const QString &url, QPixmap *target);

public slots:
    virtual void fromJson(const QJsonObject &json) = 0;
    virtual void clear() = 0;
    virtual QVariant toVariantMap() const = 0;
    virtual void fromVariantMap(const QVariant &value) = 0;

signals:
    void dataUpdated();

private:
    int m_id = -1;
    QHash<const QPixmap *, quint64> m_pixmapLoads;
};
