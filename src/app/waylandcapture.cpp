#include "app/waylandcapture.h"

#include "app/globals.h"
#include "app/pipewirecaptureinterface.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPluginLoader>

namespace {
// Both callbacks may be called on the plug-in's own threads.
bool isGnomeFlag()
{
    return Globals::instance()->isGnome();
}

bool isTimerRunningFlag()
{
    Globals *g = Globals::instance();
    return g->mainWindow() && g->isTimerActive();
}
} // namespace

QString WaylandCapture::pluginPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/tavopipewire");
}

PipewireCaptureInterface *WaylandCapture::interface()
{
    static QMutex mutex;
    static PipewireCaptureInterface *loaded = nullptr;
    QMutexLocker lock(&mutex);
    if (loaded)
        return loaded;
    // The loader goes, the plug-in stays loaded; a plug-in that fails to load is
    // tried again at the next call.
    QPluginLoader loader(pluginPath());
    if (QObject *object = loader.instance())
        loaded = qobject_cast<PipewireCaptureInterface *>(object);
    return loaded;
}

QImage WaylandCapture::grab()
{
    PipewireCaptureInterface *plugin = interface();
    if (!plugin)
        return QImage();
    return plugin->grab(isGnomeFlag, isTimerRunningFlag);
}
