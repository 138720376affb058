#pragma once

#include "api/getapi.h"

#include <QList>

struct DrawScreenItem;

// One page of the user's uploaded pictures (GET "%1/draw-screens/index"). The
// items of the last reply are owned by the request.
class GetDrawImageAPI : public GetAPI
{
    Q_OBJECT
public:
    enum ListType
    {
        Pictures = 0,
        Videos = 1
    };

    explicit GetDrawImageAPI(QObject *parent = nullptr) : GetAPI(parent) {}
    ~GetDrawImageAPI() override;

    // Drops the items of the previous reply.
    void setParams(int perPage, int page = 1);
    void setListType(int type) { m_listType = type; }
    QList<DrawScreenItem *> images() const { return m_images; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    void clearImages();

    int m_perPage = 5;
    int m_page = 1;
    int m_listType = Pictures;
    QList<DrawScreenItem *> m_images;
};
