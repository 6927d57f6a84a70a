// The libraries are reached with dlopen(RTLD_NOLOAD) on the copies PortAudio
// itself linked: nothing new is loaded, no development package is needed to
// build, and a PortAudio built without ALSA or JACK simply leaves nothing to
// silence. The handler variables (snd_lib_error, jack_error_callback,
// jack_info_callback) are part of both libraries' exported interface; they
// are read to save what was set, and changed only through the setters.
// Front only: the host's start, stop and probe.
#include "host/quiet.h"

#include <dlfcn.h>

#include <cstdint>

#include "core/atomic.h"
#include "core/front.h"

namespace {
using AlsaHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using AlsaSetHandler = int (*)(AlsaHandler);
using JackHandler = void (*)(const char* message);
using JackSetHandler = void (*)(JackHandler);

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentJack(const char*) {}

void* Loaded(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

template <typename T>
T Symbol(void* library, const char* name) {
    return library != nullptr ? reinterpret_cast<T>(dlsym(library, name)) : nullptr;
}

// Installs a handler with the library's setter, returning the one it replaced.
template <typename Handler, typename Setter>
void* Replace(void* library, const char* variable, const char* setter, Handler handler) {
    auto* current = Symbol<Handler*>(library, variable);
    auto set = Symbol<Setter>(library, setter);
    if (current == nullptr || set == nullptr) return nullptr;
    void* saved = reinterpret_cast<void*>(*current);
    set(handler);
    return saved;
}

template <typename Handler, typename Setter>
void Restore(void* library, const char* setter, void* saved) {
    auto set = Symbol<Setter>(library, setter);
    if (set != nullptr && saved != nullptr) set(reinterpret_cast<Handler>(saved));
}
}  // namespace

ZVHostQuiet::ZVHostQuiet() {
    if (static_cast<uint32_t>(ZorvA_LoadRelaxed(gZorvFront.zvf_Trace)) != 0) return;  // shown at trace level 1+
    zvq_Alsa = Loaded("libasound.so.2");
    zvq_Jack = Loaded("libjack.so.0");
    zvq_AlsaHandler = Replace<AlsaHandler, AlsaSetHandler>(zvq_Alsa, "snd_lib_error", "snd_lib_error_set_handler",
                                                           &SilentAlsa);
    zvq_JackError = Replace<JackHandler, JackSetHandler>(zvq_Jack, "jack_error_callback", "jack_set_error_function",
                                                         &SilentJack);
    zvq_JackInfo = Replace<JackHandler, JackSetHandler>(zvq_Jack, "jack_info_callback", "jack_set_info_function",
                                                        &SilentJack);
}

ZVHostQuiet::~ZVHostQuiet() {
    Restore<AlsaHandler, AlsaSetHandler>(zvq_Alsa, "snd_lib_error_set_handler", zvq_AlsaHandler);
    Restore<JackHandler, JackSetHandler>(zvq_Jack, "jack_set_error_function", zvq_JackError);
    Restore<JackHandler, JackSetHandler>(zvq_Jack, "jack_set_info_function", zvq_JackInfo);
    if (zvq_Alsa != nullptr) dlclose(zvq_Alsa);
    if (zvq_Jack != nullptr) dlclose(zvq_Jack);
}
