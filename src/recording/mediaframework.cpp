#include "recording/mediaframework.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace {

// The elements a voice message's recording is built of (source, conversion, encoder,
// container, file). Made once here, in the stopped state that opens nothing, their
// plug-ins are loaded and their types set up before the first press.
const char *const recordingElements[] = {
    "pulsesrc", "autoaudiosrc", "audioconvert", "audioresample", "volume",
    "queue",    "tee",          "capsfilter",   "opusenc",       "matroskamux",
    "wavenc",   "filesink",     "fakesink",     "bin",           "pipeline"};

// Qt's plug-in that makes the recorder, in each folder Qt looks for plug-ins.
const QString capturePlugin = QStringLiteral("/mediaservice/libgstmediacapture.so");

// Those folders, read on the interface thread before the preparation's thread starts.
QStringList &pluginFolders()
{
    static QStringList folders;
    return folders;
}

} // namespace

QString MediaFramework::startGStreamer()
{
    // The same library Qt's media plug-ins link; it stays open for the process.
    void *gst = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!gst) {
        const char *why = dlerror();
        return QString::fromLocal8Bit(why ? why : "libgstreamer-1.0.so.0 not found");
    }
    using InitCheck = int (*)(int *, char ***, void **);
    using MakeElement = void *(*)(const char *, const char *);
    using Sink = void *(*)(void *);
    using Unref = void (*)(void *);
    const auto initCheck = reinterpret_cast<InitCheck>(dlsym(gst, "gst_init_check"));
    const auto makeElement = reinterpret_cast<MakeElement>(dlsym(gst, "gst_element_factory_make"));
    const auto sink = reinterpret_cast<Sink>(dlsym(gst, "gst_object_ref_sink"));
    const auto unref = reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref"));
    if (!initCheck || !makeElement || !sink || !unref)
        return QStringLiteral("libgstreamer-1.0.so.0 lacks the functions used");
    // gst_init takes a lock: Qt's own call meanwhile waits for this one and then finds the
    // framework started.
    if (!initCheck(nullptr, nullptr, nullptr))
        return QStringLiteral("GStreamer did not start");
    for (const char *name : recordingElements) {
        // A new element's reference is floating: taken, then dropped.
        if (void *element = makeElement(name, nullptr))
            unref(sink(element));
    }
    // Qt's plug-in and the libraries it links, loaded here: the interface thread, which
    // makes the recorder through it, then finds them in memory.
    for (const QString &folder : qAsConst(pluginFolders())) {
        const QString plugin = folder + capturePlugin;
        if (QFileInfo::exists(plugin) &&
            dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY | RTLD_LOCAL))
            break;
    }
    return QString();
}

namespace {

MediaFramework::Work &work()
{
    static MediaFramework::Work w = MediaFramework::startGStreamer;
    return w;
}

// The thread's result reaches the interface thread only while the application lives.
std::mutex &handoffLock()
{
    static std::mutex lock;
    return lock;
}

bool &handoffOpen()
{
    static bool open = false;
    return open;
}

} // namespace

MediaFramework *MediaFramework::instance()
{
    // Lives for the process: the preparation's thread may end after everything else.
    static MediaFramework *framework = new MediaFramework;
    return framework;
}

void MediaFramework::setWork(Work w)
{
    work() = std::move(w);
}

void MediaFramework::prepareWhenIdle()
{
    if (m_requested)
        return;
    m_requested = true;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher) {
        start();
        return;
    }
    m_idle = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        disconnect(m_idle);
        start();
    });
}

void MediaFramework::start()
{
    pluginFolders() = QCoreApplication::libraryPaths();
    {
        const std::lock_guard<std::mutex> guard(handoffLock());
        handoffOpen() = QCoreApplication::instance() != nullptr;
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QObject::destroyed, [] {
            const std::lock_guard<std::mutex> guard(handoffLock());
            handoffOpen() = false;
        });
    }
    // Detached: it cannot be cut short, and the process may end before it does.
    std::thread([this, w = work()] {
        QElapsedTimer took;
        took.start();
        const QString error = w ? w() : QString();
        const qint64 ms = took.elapsed();
        const std::lock_guard<std::mutex> guard(handoffLock());
        if (handoffOpen())
            QMetaObject::invokeMethod(
                this, [this, error, ms] { finish(error, ms); }, Qt::QueuedConnection);
    }).detach();
}

void MediaFramework::finish(const QString &error, qint64 tookMs)
{
    m_ready = true;
    m_error = error;
    if (error.isEmpty())
        qInfo().noquote() << "Media framework ready after" << tookMs << "ms";
    else
        qWarning().noquote() << "Media framework could not be started:" << error;
    emit ready();
}
