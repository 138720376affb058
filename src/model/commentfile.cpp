#include "model/commentfile.h"

#include "model/jsonread.h"

#include <QJsonArray>

using namespace JsonRead;

CommentFile::CommentFile(QObject *parent) : EntityBase(parent) {}

EntityBase *makeCommentFile(QObject *parent)
{
    return new CommentFile(parent);
}

bool CommentFile::isAudio() const
{
    return boolAt(m_object, QLatin1String("is_audio"));
}

int CommentFile::duration() const
{
    return intAt(m_object, QLatin1String("duration"), 0);
}

QString CommentFile::fileName() const
{
    return stringAt(m_object, QLatin1String("file_name"));
}

QString CommentFile::baseName() const
{
    return stringAt(m_object, QLatin1String("base_name"));
}

qint64 CommentFile::sizeBytes() const
{
    return intAt(m_object, QLatin1String("size"), 0);
}

QJsonObject CommentFile::info(QLatin1String part) const
{
    return m_object.value(QLatin1String("info")).toObject().value(part).toObject();
}

QSize CommentFile::mediumSize() const
{
    return toSize(info(QLatin1String("medium")).value(QLatin1String("sizes")).toObject());
}

QString CommentFile::mediumUrl() const
{
    return stringAt(info(QLatin1String("medium")), QLatin1String("url"));
}

QSize CommentFile::fileSize() const
{
    return toSize(info(QLatin1String("file")).value(QLatin1String("sizes")).toObject());
}

QString CommentFile::fileUrl() const
{
    return stringAt(info(QLatin1String("file")), QLatin1String("url"));
}

QVector<int> CommentFile::audioWaveForm() const
{
    QVector<int> out;
    const QJsonArray wave = m_object.value(QLatin1String("audio_wave_form")).toArray();
    out.reserve(wave.size());
    for (const QJsonValue &v : wave)
        out.append(toInt(v, 0));
    return out;
}

void CommentFile::setPixmap(const QPixmap &pixmap)
{
    m_preview = pixmap;
    emit dataUpdated();
}

void CommentFile::fromJson(const QJsonObject &json)
{
    m_object = json;
    setId(intAt(m_object, QLatin1String("id"), -1));
}

void CommentFile::clear()
{
    setId(-1);
    m_object = QJsonObject();
}

QVariant CommentFile::toVariantMap() const
{
    return m_object;
}

// The id comes back with the object: a file restored without it would be left
// out of the next stored form.
void CommentFile::fromVariantMap(const QVariant &value)
{
    m_object = value.toJsonObject();
    setId(intAt(m_object, QLatin1String("id"), -1));
}
