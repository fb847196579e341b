#include "core/media/mpvlibrary.h"
#include "core/base/errors.h"

#include <QByteArrayList>
#include <QtGlobal>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <future>
#include <mutex>

namespace wf {

namespace {

struct Loaded
{
    MpvApi api{};
    bool ok = false;
    QString problem;
};

Loaded load(const QByteArray &override)
{
    Loaded result;
    const QList<QByteArray> names = override.isEmpty() ? QList<QByteArray>{"libmpv.so.2", "libmpv.so.1", "libmpv.so"}
                                                       : QList<QByteArray>{override};
    void *library = nullptr;
    QString reason;
    for (const QByteArray &name : names) {
        library = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
        if (reason.isEmpty())
            reason = QString::fromLocal8Bit(dlerror());
    }
    if (!library) {
        result.problem = QStringLiteral("找不到声音库 libmpv（%1），程序将不发声运行。").arg(reason);
        return result;
    }
    bool complete = true;
    auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        if (!function) {
            complete = false;
            if (reason.isEmpty())
                reason = QString::fromLatin1(name);
        }
    };
    MpvApi &api = result.api;
    resolve(api.create, "mpv_create");
    resolve(api.initialize, "mpv_initialize");
    resolve(api.terminate_destroy, "mpv_terminate_destroy");
    resolve(api.set_option_string, "mpv_set_option_string");
    resolve(api.set_wakeup_callback, "mpv_set_wakeup_callback");
    resolve(api.wait_event, "mpv_wait_event");
    resolve(api.command_async, "mpv_command_async");
    resolve(api.observe_property, "mpv_observe_property");
    resolve(api.get_property_async, "mpv_get_property_async");
    resolve(api.error_string, "mpv_error_string");
    if (!complete) {
        // The library stays open: nothing of it runs, and closing a half-used library is not worth it.
        result.problem = QStringLiteral("声音库 libmpv 缺少函数 %1，程序将不发声运行。").arg(reason);
        return result;
    }
    result.ok = true;
    return result;
}

// The loading thread is joined when the process ends (the shared state of std::async waits for it),
// so that exit() never runs while the dynamic loader is busy.
std::once_flag started;
std::shared_future<Loaded> loading;

const Loaded &loaded()
{
    MpvLibrary::preload();
    static const Loaded &result = [] () -> const Loaded & {
        const Loaded &r = loading.get();
        if (!r.ok)
            printError(r.problem);
        return r;
    }();
    return result;
}

} // namespace

void MpvLibrary::preload()
{
    std::call_once(started, [] {
        // SDL (which libmpv may use for sound when asked to) must not take over SIGINT and SIGTERM:
        // the programs end on them like on their close button. Set before any thread reads the
        // environment.
        setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
        const QByteArray override = qgetenv("WORDFERN_LIBMPV");
        loading = std::async(std::launch::async, [override] { return load(override); }).share();
    });
}

const MpvApi *MpvLibrary::api()
{
    const Loaded &l = loaded();
    return l.ok ? &l.api : nullptr;
}

bool MpvLibrary::isReady()
{
    return loading.valid() && loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

QString MpvLibrary::problem()
{
    return loaded().problem;
}

} // namespace wf
