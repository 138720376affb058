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

// Reads one atomic flag: the plug-in calls it on threads of its own.
bool isTimerRunningFlag()
{
    return Globals::instance()->isTimerActive();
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

WaylandCapture::WaylandCapture(unsigned int fps, QObject *parent) : QObject(parent)
{
    if (PipewireCaptureInterface *plugin = interface())
        m_session = plugin->create(fps, isGnomeFlag, isTimerRunningFlag, parent);
    if (!m_session)
        fail();
}

WaylandCapture::~WaylandCapture()
{
    if (m_session) {
        if (PipewireCaptureInterface *plugin = interface())
            plugin->release(m_session);
    }
}

bool WaylandCapture::grabFrame(QImage *image, const QRect *area)
{
    if (isFailed() || !m_session || !image)
        return false;
    PipewireCaptureInterface *plugin = interface();
    if (plugin && plugin->grabFrame(m_session, image, area))
        return true;
    fail();
    return false;
}

bool WaylandCapture::isFailed() const
{
    return (m_state.load() & failedBit) != 0;
}

bool WaylandCapture::attach()
{
    if ((m_state.fetch_add(1) & failedBit) == 0)
        return true;
    detach();
    return false;
}

// Whoever brings the state to "failed, nobody attached" asks for the deletion, once:
// the object is never touched by this thread after that.
void WaylandCapture::detach()
{
    if (m_state.fetch_sub(1) - 1 == failedBit)
        deleteLater();
}

void WaylandCapture::end()
{
    fail();
}

void WaylandCapture::fail()
{
    if (m_state.fetch_or(failedBit) == 0)
        deleteLater();
}
