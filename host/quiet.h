// Quiet audio libraries: while the host probes, opens and closes the stream,
// the audio libraries behind PortAudio (ALSA, JACK) print their own errors
// and notes to standard error, about a hundred lines on a machine without a
// sound card. A quiet scope routes them nowhere and puts back, when it ends,
// the handlers it found; at trace level 1 or above it changes nothing, so the
// libraries' own words can be seen when wanted. The engine's messages are
// not affected.
// Front only.
#pragma once

struct ZVHostQuiet {
    ZVHostQuiet();
    ~ZVHostQuiet();
    ZVHostQuiet(const ZVHostQuiet&) = delete;
    ZVHostQuiet& operator=(const ZVHostQuiet&) = delete;

    // The libraries, as PortAudio loaded them, or none.
    void* zvq_Alsa = nullptr;
    void* zvq_Jack = nullptr;
    // The handlers found on entry, restored on exit.
    void* zvq_AlsaHandler = nullptr;
    void* zvq_JackError = nullptr;
    void* zvq_JackInfo = nullptr;
};
