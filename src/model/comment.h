#pragma once

#include "model/entitybase.h"
#include "model/entitycollection.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

// One comment of a ticket. Keeps the service's object whole and reads each key
// when asked; besides it, the author's picture, the starred sections and the
// attached files. Any change of the files is announced as the comment's own.
class Comment : public EntityBase
{
    Q_OBJECT
public:
    explicit Comment(QObject *parent = nullptr);

    enum Type
    {
        OtherType = 0,
        Simple = 1,
        System = 2
    };

    int idIssue() const;
    QString text() const;
    int type() const;
    int depth() const;
    QString authorName() const;
    QString authorAvatarUrl() const;
    bool isRead() const;
    QDateTime dtaCreate() const;
    int idUser() const;
    bool isActive() const;
    bool isEdited() const;
    int seenByCount() const;

    void setRead(bool read);
    QPixmap authorAvatar() const { return m_authorAvatar; }
    void setAuthorAvatar(const QPixmap &pixmap) { m_authorAvatar = pixmap; }
    EntityCollection *commentFiles() { return &m_files; }

    // Changes each time the comment is read anew (from the service or a stored form):
    // what was made from its text before is out of date.
    quint64 revision() const { return m_revision; }

    QStringList sections() const { return m_sections; }
    bool hasSection(const QString &section) const { return m_sections.contains(section); }
    // Removes the first occurrence, or appends the section when there is none.
    void toggleSection(const QString &section);

public slots:
    void fromJson(const QJsonObject &json) override;
    void clear() override;
    QVariant toVariantMap() const override;
    void fromVariantMap(const QVariant &value) override;

private:
    QJsonObject m_object;
    QPixmap m_authorAvatar;
    EntityCollection m_files;
    QStringList m_sections;
    quint64 m_revision = 0;
};
