// Reads the task keeper of the e-mail given as argument from its per-user cache, as
// the program does after sign-in, and prints the keeper's stored form as JSON.
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "tracking/task.h"
#include "tracking/taskmanager.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    if (argc < 3)
        return 2;
    Options *options = Globals::instance()->options();
    options->user()->fromJson(QJsonObject{{QStringLiteral("email"), QString::fromUtf8(argv[1])}});
    options->setCompanyUid(QString::fromUtf8(argv[2]));
    CacheStorage *cache = CacheStorage::instance();
    cache->init();
    if (!cache->isOpen())
        return 3;
    int status = 0;
    {
        EntityCollection companies([](QObject *parent) { return new Company(parent); });
        EntityCollectionWithAll projects([](QObject *parent) { return new Project(parent); });
        EntityCollection tickets([](QObject *parent) { return new Ticket(parent); });
        TaskManager keeper(&companies, &projects, &tickets);
        keeper.fromVariant(cache->getData(TaskManager::cacheType, QString()));

        QJsonObject out = QJsonObject::fromVariantMap(keeper.toVariant().toMap());
        QStringList recent;
        for (Task *task : keeper.projectTasksList(-1))
            recent << task->key();
        out.insert(QStringLiteral("recent"), QJsonValue::fromVariant(recent));
        const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
        status =
            std::fwrite(json.constData(), 1, size_t(json.size()), stdout) == size_t(json.size())
                ? 0
                : 4;
    }
    CacheStorage::shutdownInstance();
    Globals::instance()->shutdown();
    return status;
}
