#pragma once

#include "model/entitybase.h"

#include <QPixmap>
#include <QString>

#include <functional>

// One project of the current company, with its logo picture.
class Project : public EntityBase
{
    Q_OBJECT
public:
    explicit Project(QObject *parent = nullptr);

    QString name() const { return m_name; }
    QString uid() const { return m_uid; }
    QString logoUrl() const { return m_logoUrl; }
    int position() const { return m_position; }
    bool isActive() const { return m_isActive; }
    bool isOwnerWatcher() const { return m_isOwnerWatcher; }
    int idChannel() const { return m_idChannel; }
    int unreadCount() const { return m_unreadCount; }
    QPixmap logo() const { return m_logo; }

    void setName(const QString &name) { m_name = name; }
    void setUnreadCount(int count) { m_unreadCount = count; }

    // Logos are fetched only while the socket client is connected; this answers
    // that question. Without a probe nothing is fetched.
    static void setConnectedProbe(std::function<bool()> probe);

public slots:
    void fromJson(const QJsonObject &json) override;
    void clear() override;
    QVariant toVariantMap() const override;
    void fromVariantMap(const QVariant &value) override;

private:
    void loadLogo();

    QString m_name;
    QString m_uid;
    QString m_logoUrl;
    int m_position = -1;
    bool m_isActive = false;
    bool m_isOwnerWatcher = false;
    int m_idChannel = -1;
    int m_unreadCount = 0;
    QPixmap m_logo;
};
