#pragma once

// What the comments-page tests run against: a private home, the stand-in over TLS with
// its socket.io server, the fake desktop opener and a shown MainForm.
#include "mainformtestsupport.h"
#include "messagecapture.h"
#include "standinservice.h"
#include "testca.h"
#include "testhome.h"

#include "api/appinitapi.h"
#include "api/neweventapi.h"
#include "api/socketio.h"
#include "app/constants.h"
#include "app/globals.h"
#include "browser/mainform.h"
#include "model/entitycollectionwithall.h"
#include "model/user.h"
#include "settings/options.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct CommentsPageWorld
{
    std::unique_ptr<TestHome> home;
    TestCa ca;
    StandInService service;
    std::unique_ptr<SocketIO> socket;
    std::unique_ptr<AppInitAPI> appInit;
    std::unique_ptr<NewEventAPI> newEvents;
    std::unique_ptr<MainForm> form;
    QTemporaryDir dir;
    QString openLog;

    // The user most page tests sign in as: Ann, the company's owner.
    static QJsonObject owner()
    {
        return QJsonObject{
            {"id", 1}, {"name", "Ann"}, {"email", "ann@tavo.test"}, {"role", "owner"}};
    }

    // Sets the program's names and resources first. Empty, or what failed.
    QString setUp(const QJsonObject &user, const QRect &formGeometry)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
        Q_INIT_RESOURCE(tavo_assets);
        home = std::make_unique<TestHome>();
        if (!home->isValid())
            return QStringLiteral("no private home");
        MessageCapture::install();
        openLog = MainFormTestSupport::installFakeOpener(dir.path());
        if (openLog.isEmpty())
            return QStringLiteral("no fake desktop opener");
        MainFormTestSupport::useProgramMetrics();
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/tavo-font.ttf")) == -1)
            return QStringLiteral("the icon font did not load");
        qApp->setStyleSheet(applicationStyleSheet);
        QString error;
        if (!MainFormTestSupport::startTlsService(ca, service, &error))
            return error;

        Globals *g = Globals::instance();
        g->options()->user()->fromJson(user);
        g->projects()->setFromJson(QJsonArray{QJsonObject{{"id", 1}, {"name", "Alpha"}}});
        socket = std::make_unique<SocketIO>();
        socket->setServerAddress(service.origin());
        socket->setCredentialsSource([] { return SocketIO::Credentials{"tok", "c1"}; });
        socket->setRetryDelays(50, 200);
        g->setSocket(socket.get());
        if (!connectSocket())
            return QStringLiteral("the socket did not connect");

        appInit = std::make_unique<AppInitAPI>();
        newEvents = std::make_unique<NewEventAPI>();
        form = std::make_unique<MainForm>(appInit.get(), newEvents.get());
        form->setGeometry(formGeometry);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return QStringLiteral("the main form was not shown");
        return {};
    }

    bool connectSocket()
    {
        if (socket->isConnected())
            return true;
        QSignalSpy connected(socket.get(), &SocketIO::socketConnected);
        socket->connect();
        return QTest::qWaitFor([&] { return connected.count() > 0; }, 5000) &&
               socket->isConnected();
    }

    void tearDown()
    {
        // Hidden first: the page's scroll-bar watchers must not see its destruction.
        if (form)
            form->hide();
        form.reset();
        newEvents.reset();
        appInit.reset();
        if (socket) {
            Globals::instance()->setSocket(nullptr);
            socket->disconnect();
            socket.reset();
        }
        service.stop();
        Globals::instance()->shutdown();
        MessageCapture::uninstall();
        home.reset();
    }
};
