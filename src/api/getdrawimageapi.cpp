#include "api/getdrawimageapi.h"

#include "api/apijson.h"
#include "api/drawscreenitem.h"
#include "model/jsonread.h"

#include <QJsonArray>
#include <QUrlQuery>

GetDrawImageAPI::~GetDrawImageAPI()
{
    clearImages();
}

void GetDrawImageAPI::clearImages()
{
    qDeleteAll(m_images);
    m_images.clear();
}

void GetDrawImageAPI::setParams(int perPage, int page)
{
    m_perPage = perPage;
    m_page = page;
    clearImages();
}

// Its own query, without the paging items of the base; the paging headers of
// the reply still fill the page fields.
QNetworkRequest GetDrawImageAPI::createRequest()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("per-page"), QString::number(m_perPage));
    if (m_listType == Pictures)
        query.addQueryItem(QStringLiteral("filters[type]"), QStringLiteral("image"));
    else if (m_listType == Videos)
        query.addQueryItem(QStringLiteral("filters[type]"), QStringLiteral("video"));
    if (m_page != 1)
        query.addQueryItem(QStringLiteral("page"), QString::number(m_page));
    QUrl url = apiUrl(QStringLiteral("%1/draw-screens/index"));
    url.setQuery(query);
    return QNetworkRequest(url);
}

void GetDrawImageAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    using namespace JsonRead;
    for (const QJsonValue &value : reply.value(QLatin1String("draw_screens")).toArray()) {
        const QJsonObject screen = value.toObject();
        auto *item = new DrawScreenItem;
        item->id = QString::number(intAt(screen, QLatin1String("id"), 0));
        const QJsonObject file =
            screen.value(QLatin1String("info")).toObject().value(QLatin1String("file")).toObject();
        item->url = stringAt(file, QLatin1String("url"));
        QString created = stringAt(screen, QLatin1String("dta_create"));
        created.replace(QLatin1Char(' '), QLatin1Char('.'));
        item->created = QDateTime::fromString(created, QStringLiteral("yyyy-MM-dd.hh:mm:ss"));
        m_images.append(item);
    }
}
