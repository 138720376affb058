#include "comments/attachmentinfo.h"

#include <QFileInfo>
#include <QJsonValue>

namespace {

QJsonObject objectAt(const QJsonObject &o, const char *a, const char *b = nullptr,
                     const char *c = nullptr)
{
    QJsonObject cur = o.value(QLatin1String(a)).toObject();
    if (b)
        cur = cur.value(QLatin1String(b)).toObject();
    if (c)
        cur = cur.value(QLatin1String(c)).toObject();
    return cur;
}

int intOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return v.toInt(-1);
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        return ok ? n : -1;
    }
    return -1;
}

} // namespace

AttachmentInfo::AttachmentInfo(const QString &nameOrPath, CommentCreateAttachmentAPI *request)
    : request(request), name(QFileInfo(nameOrPath).fileName())
{
}

void AttachmentInfo::readReply(const QJsonObject &reply)
{
    fileUrl = objectAt(reply, "info", "file").value(QLatin1String("url")).toString();
    mediumUrl = objectAt(reply, "info", "medium").value(QLatin1String("url")).toString();
    mimeType = reply.value(QLatin1String("mime_type")).toString();
    id = intOf(reply, "id");
    const QJsonObject fileSizes = objectAt(reply, "info", "file", "sizes");
    const QJsonObject mediumSizes = objectAt(reply, "info", "medium", "sizes");
    fileWidth = intOf(fileSizes, "w");
    fileHeight = intOf(fileSizes, "h");
    mediumWidth = intOf(mediumSizes, "w");
    mediumHeight = intOf(mediumSizes, "h");
    isVideo = reply.value(QLatin1String("is_video")).toBool(false);
    isImage = reply.value(QLatin1String("is_image")).toBool(false);
}
