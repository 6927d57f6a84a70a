// Points the audio library of this test process at the tests' own devices:
// the ALSA configuration named at build time (ZORV_ALSA_CONFIG), and the
// JACK server the test set-up starts under a name of its own. Set before the
// first test runs, so nothing of the machine's own configuration is used.
// Tests of the ALSA file device keep to ALSA even where a JACK server runs;
// the paced tests play through whichever host API the engine picks (JACK's,
// or ALSA's jack plugin when ZORV_HOST_API=alsa is set for the run).
#pragma once

#include <cstdlib>

namespace zorv_test {
inline const bool kDeviceEnvironment = [] {
    setenv("ALSA_CONFIG_PATH", ZORV_ALSA_CONFIG, 1);
#ifdef ZORV_JACK_SERVER
    setenv("JACK_DEFAULT_SERVER", ZORV_JACK_SERVER, 1);
#else
    setenv("ZORV_HOST_API", "alsa", 1);
#endif
    setenv("JACK_NO_START_SERVER", "1", 1);  // never start a server of the machine's
    return true;
}();
}  // namespace zorv_test
