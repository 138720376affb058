// Preloaded into the real program: watches how its connections to the sound server end.
// A connection served by a threaded loop that still runs is to be ended under the loop's
// lock or on the loop's thread; ended otherwise, it races the loop thread over the loop's
// events, and libpulse may abort when the loop is freed. Each loop's start and stop and
// each such end are appended to the file TAVO_PULSE_CHECK_LOG names, one line each, with
// the library that asked (for example "libqtmedia_pulse.so").
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_proplist;
}

namespace {

struct Loop
{
    int id = 0;
    bool running = false;
};

std::mutex &stateMutex()
{
    static std::mutex m;
    return m;
}
std::map<const void *, Loop> &loops()
{
    static std::map<const void *, Loop> m;
    return m;
}
std::map<const void *, const void *> &loopOfApi()
{
    static std::map<const void *, const void *> m;
    return m;
}
std::map<const void *, const void *> &loopOfContext()
{
    static std::map<const void *, const void *> m;
    return m;
}
int nextId = 1;

// The loops whose lock this thread holds (once per lock).
thread_local std::vector<const void *> held;

void *real(const char *name)
{
    static void *library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    void *f = library ? dlsym(library, name) : nullptr;
    if (!f) {
        std::fprintf(stderr, "pulseendcheck: no %s in libpulse\n", name);
        std::abort();
    }
    return f;
}

template <typename F> F realFunction(const char *name)
{
    return reinterpret_cast<F>(real(name));
}

std::string callerName(const void *address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return "unknown";
    const char *slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

void note(const std::string &line)
{
    const char *path = std::getenv("TAVO_PULSE_CHECK_LOG");
    if (!path || !*path)
        return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + " (pid " + std::to_string(::getpid()) + ")\n";
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

int loopId(const void *loop)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    const auto it = loops().find(loop);
    return it == loops().end() ? 0 : it->second.id;
}

void setRunning(const void *loop, bool running)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    const auto it = loops().find(loop);
    if (it != loops().end())
        it->second.running = running;
}

void rememberContext(const pa_mainloop_api *api, const pa_context *context)
{
    if (!context)
        return;
    std::lock_guard<std::mutex> lock(stateMutex());
    const auto it = loopOfApi().find(api);
    if (it != loopOfApi().end())
        loopOfContext()[context] = it->second;
    else
        loopOfContext().erase(context);
}

} // namespace

extern "C" {

pa_threaded_mainloop *pa_threaded_mainloop_new(void)
{
    auto *loop = realFunction<pa_threaded_mainloop *(*)()>("pa_threaded_mainloop_new")();
    if (loop) {
        std::lock_guard<std::mutex> lock(stateMutex());
        loops()[loop] = Loop{nextId++, false};
    }
    return loop;
}

int pa_threaded_mainloop_start(pa_threaded_mainloop *m)
{
    const int result =
        realFunction<int (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_start")(m);
    if (result == 0) {
        setRunning(m, true);
        note("loop " + std::to_string(loopId(m)) + " started by " +
             callerName(__builtin_return_address(0)));
    }
    return result;
}

void pa_threaded_mainloop_stop(pa_threaded_mainloop *m)
{
    realFunction<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_stop")(m);
    setRunning(m, false);
    // The free stops its loop itself, after the loop was forgotten.
    if (const int id = loopId(m))
        note("loop " + std::to_string(id) + " stopped by " +
             callerName(__builtin_return_address(0)));
}

void pa_threaded_mainloop_free(pa_threaded_mainloop *m)
{
    note("loop " + std::to_string(loopId(m)) + " freed by " +
         callerName(__builtin_return_address(0)));
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        loops().erase(m);
        for (auto it = loopOfApi().begin(); it != loopOfApi().end();)
            it = it->second == m ? loopOfApi().erase(it) : std::next(it);
    }
    realFunction<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_free")(m);
}

void pa_threaded_mainloop_lock(pa_threaded_mainloop *m)
{
    realFunction<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_lock")(m);
    held.push_back(m);
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop *m)
{
    const auto it = std::find(held.begin(), held.end(), m);
    if (it != held.end())
        held.erase(it);
    realFunction<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_unlock")(m);
}

pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *m)
{
    auto *api = realFunction<pa_mainloop_api *(*)(pa_threaded_mainloop *)>(
        "pa_threaded_mainloop_get_api")(m);
    std::lock_guard<std::mutex> lock(stateMutex());
    loopOfApi()[api] = m;
    return api;
}

pa_context *pa_context_new(pa_mainloop_api *api, const char *name)
{
    auto *context =
        realFunction<pa_context *(*)(pa_mainloop_api *, const char *)>("pa_context_new")(api, name);
    rememberContext(api, context);
    return context;
}

pa_context *pa_context_new_with_proplist(pa_mainloop_api *api, const char *name,
                                         const pa_proplist *properties)
{
    auto *context =
        realFunction<pa_context *(*)(pa_mainloop_api *, const char *, const pa_proplist *)>(
            "pa_context_new_with_proplist")(api, name, properties);
    rememberContext(api, context);
    return context;
}

void pa_context_disconnect(pa_context *c)
{
    const void *loop = nullptr;
    bool running = false;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        const auto it = loopOfContext().find(c);
        if (it != loopOfContext().end()) {
            loop = it->second;
            const auto l = loops().find(loop);
            if (l != loops().end()) {
                running = l->second.running;
                id = l->second.id;
            }
            loopOfContext().erase(it);
        }
    }
    if (loop && running && std::find(held.begin(), held.end(), loop) == held.end()) {
        auto inThread =
            realFunction<int (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_in_thread");
        if (!inThread(static_cast<pa_threaded_mainloop *>(const_cast<void *>(loop)))) {
            const std::string line = "context of loop " + std::to_string(id) +
                                     " disconnected without its lock while the loop runs, by " +
                                     callerName(__builtin_return_address(0));
            note(line);
            std::fprintf(stderr, "pulseendcheck: %s\n", line.c_str());
        }
    }
    realFunction<void (*)(pa_context *)>("pa_context_disconnect")(c);
}

} // extern "C"
