#pragma once

#include "api/getapi.h"

// The unread events per project (GET "%1/events/counts-by-project-unread"),
// written into the projects of the application's project collection.
class NewEventAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit NewEventAPI(QObject *parent = nullptr) : GetAPI(parent) {}

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

signals:
    // The total over the projects the collection holds.
    void countChanged(int total);
};
