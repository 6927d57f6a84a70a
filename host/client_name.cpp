// The name of the engine's client on a JACK server: "zorv" until a program
// gives its own. The audio library asks the server for it when it is
// initialised and keeps no copy, so the name it is handed lives here, in a
// buffer rewritten only before an initialisation and only when the program
// changed the name since the last one: an initialisation in progress in
// another thread (a device probe beside a start) never sees it change under
// it unless the name was changed meanwhile. The lock is held for a copy.
// Front only.
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "zorv.h"

#if ZORV_HAVE_PA_JACK
#include <pa_jack.h>
#endif

namespace {
constexpr const char* kDefaultName = "zorv";
// JACK's names are at most 64 bytes with their terminating zero.
constexpr std::size_t kNameBytes = 64;

std::mutex gNameLock;                               // guards both names
char gRequested[kNameBytes] = "zorv";               // the name a program set
[[maybe_unused]] char gGiven[kNameBytes] = "zorv";  // the name the audio library holds
}  // namespace

extern "C" int32_t Zorv_SetAudioClientName(const char* name) {
    if (name == nullptr) name = kDefaultName;
    const std::size_t length = std::strlen(name);
    // A colon parts a JACK port's name into client and port.
    if (length == 0 || length >= kNameBytes || std::strchr(name, ':') != nullptr) return ZORV_ERR_OUT_OF_RANGE;
    std::lock_guard<std::mutex> lock(gNameLock);
    std::memcpy(gRequested, name, length + 1);
    return 0;
}

void ZVHost_NameClient() {
#if ZORV_HAVE_PA_JACK
    {
        std::lock_guard<std::mutex> lock(gNameLock);
        if (std::strcmp(gGiven, gRequested) != 0) std::memcpy(gGiven, gRequested, kNameBytes);
    }
    PaJack_SetClientName(gGiven);
#endif
}
