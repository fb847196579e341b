#pragma once
#include <QString>
#include <mpv/client.h>

namespace wf {

// The functions of libmpv that the programs use. libmpv (with its hundreds of libraries) is opened
// at run time instead of being linked, so that a program's first window does not wait for it.
struct MpvApi
{
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminate_destroy;
    decltype(&mpv_set_option_string) set_option_string;
    decltype(&mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&mpv_wait_event) wait_event;
    decltype(&mpv_command_async) command_async;
    decltype(&mpv_observe_property) observe_property;
    decltype(&mpv_get_property_async) get_property_async;
    decltype(&mpv_error_string) error_string;
};

// libmpv, opened once per process on a worker thread.
//
// preload() starts opening it and returns at once (the programs call it once their first window is
// shown); api() waits until it is open. Without libmpv the programs stay silent: api() is then null
// and problem() says why (also once on stderr). $WORDFERN_LIBMPV names another library file (tests).
class MpvLibrary
{
public:
    static void preload();
    static const MpvApi *api();
    static bool isReady(); // opened (or found missing) already: api() does not wait
    static QString problem();
};

} // namespace wf
