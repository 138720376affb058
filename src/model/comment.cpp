#include "model/comment.h"

#include "model/commentfile.h"
#include "model/jsonread.h"

#include <QJsonArray>

using namespace JsonRead;

Comment::Comment(QObject *parent) : EntityBase(parent), m_files(makeCommentFile)
{
    connect(&m_files, &EntityCollection::allUpdated, this, &EntityBase::dataUpdated);
    connect(&m_files, &EntityCollection::entityUpdated, this, &EntityBase::dataUpdated);
    connect(&m_files, &EntityCollection::appendNewDataBegin, this, &EntityBase::dataUpdated);
    connect(&m_files, &EntityCollection::appendNewDataEnd, this, &EntityBase::dataUpdated);
}

int Comment::idIssue() const
{
    return intAt(m_object, QLatin1String("id_issue"), -1);
}

QString Comment::text() const
{
    return stringAt(m_object, QLatin1String("text"));
}

int Comment::type() const
{
    const QString t = stringAt(m_object, QLatin1String("type"));
    if (t == QLatin1String("simple"))
        return Simple;
    if (t == QLatin1String("system"))
        return System;
    return OtherType;
}

int Comment::depth() const
{
    return intAt(m_object, QLatin1String("depth"), 1);
}

QString Comment::authorName() const
{
    return stringAt(m_object, QLatin1String("author_name"));
}

QString Comment::authorAvatarUrl() const
{
    return stringAt(m_object, QLatin1String("author_avatar"));
}

bool Comment::isRead() const
{
    return boolAt(m_object, QLatin1String("is_read"));
}

QDateTime Comment::dtaCreate() const
{
    return dateAt(m_object, QLatin1String("dta_create"));
}

int Comment::idUser() const
{
    return intAt(m_object, QLatin1String("id_user"), -1);
}

bool Comment::isActive() const
{
    return boolAt(m_object, QLatin1String("is_active"));
}

bool Comment::isEdited() const
{
    return boolAt(m_object, QLatin1String("is_edited"));
}

int Comment::seenByCount() const
{
    const QJsonValue seen = m_object.value(QLatin1String("seen_by"));
    return seen.isArray() ? seen.toArray().size() : 0;
}

void Comment::setRead(bool read)
{
    m_object.insert(QLatin1String("is_read"), read);
}

void Comment::toggleSection(const QString &section)
{
    if (!m_sections.removeOne(section))
        m_sections.append(section);
}

void Comment::fromJson(const QJsonObject &json)
{
    ++m_revision;
    setId(intAt(json, QLatin1String("id"), -1));
    m_object = json;
    // A comment read again lists its sections anew.
    m_sections.clear();
    const QJsonArray sections = m_object.value(QLatin1String("sections")).toArray();
    for (const QVariant &v : sections.toVariantList())
        m_sections.append(v.toString());
    EntityBase::setPixmap(authorAvatarUrl(), &m_authorAvatar);
    m_files.setFromJson(m_object.value(QLatin1String("comment_files")).toArray());
}

void Comment::clear()
{
    ++m_revision;
    setId(-1);
    m_object = QJsonObject();
    m_files.clearAll();
}

QVariant Comment::toVariantMap() const
{
    return m_object;
}

// The id comes back with the object: a comment restored without it could not be
// found by id and would be left out of the next stored form.
void Comment::fromVariantMap(const QVariant &value)
{
    ++m_revision;
    m_object = value.toJsonObject();
    setId(intAt(m_object, QLatin1String("id"), -1));
}
