// The audio stream: in real time the sound card drives the back through the
// audio library's callback, two ticks per 128 frames; in non-real-time mode
// no stream is opened and the host only marks the engine started. Front:
// opening, starting, stopping and probing, inside the host mutex, and the
// wait for a tick; the callback itself runs on the back (host/callback.cpp).
// Zorv_GetUsage may be called from any thread, the back's tick included.
//
// The stream is asked for in the library's terms: the default input and
// output devices, 2 or 0 channels each, interleaved 16-bit samples, 512
// frames per buffer, no clipping by the library (the engine clips its own
// output), and the lowest latency the library calls safe: n buffers of 512
// frames, with n = max(2, ceil(default low latency * rate / 512)).
//
// The devices are the defaults of one host API: the one the environment
// variable ZORV_HOST_API names (alsa, jack, oss), otherwise JACK's while a
// JACK server answers (a native client reaches the graph in a period or two,
// where ALSA's jack plugin adds tens of milliseconds), otherwise the
// library's default host API.
//
// Losing the stream. Each stream has a gate: its callbacks compute only
// while the gate is open, and a stop closes it first and waits for the
// callback in progress, so after that no callback of that stream touches
// the engine, whatever the library does next. The close itself runs in a
// thread of its own and is waited for up to the stall bound: the library
// blocks in it while the server is frozen, and for minutes after a JACK
// server died. A stream the library reports ended is not closed at all, and
// one whose close does not finish in time is left to finish on its own; its
// later callbacks, if any, only write silence. After a loss (the stream
// ended, is stalled at the stop, or would not close in time) the library is
// kept initialised for the rest of the process: terminating it would close
// its client of the lost JACK server, which the library treats as a fatal
// error. A later start then opens its stream on the kept library: a lost
// JACK client of the library cannot open again, so that start takes the next
// device pair (ALSA's default).
#include <portaudio.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "core/atomic.h"
#include "core/callframe.h"
#include "core/front.h"
#include "host/host.h"
#include "host/quiet.h"
#include "zorv.h"

namespace {
constexpr unsigned long kFramesPerBuffer = 512;
constexpr int kMinimumBuffers = 2;

// The audio library's state in this process; it outlives the host record.
enum class Library { kClosed, kOpen, kKept };
Library gLibrary = Library::kClosed;  // front: start and stop only

// The gate of the callbacks: the id of the stream whose callbacks compute
// (0: none), the number of callbacks inside the gate's check, and the id of
// a stream the library reported finished. Ids count up from 1 per stream.
std::atomic<uint32_t> gLiveStream{0};
std::atomic<int32_t> gInCallback{0};
std::atomic<uint32_t> gFinishedStream{0};
uint32_t gLastStream = 0;  // front: start only

// A stream's id and whether it has output channels, as the callback's user data.
void* UserData(uint32_t id, bool output) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id) << 1 | output); }
uint32_t IdOf(void* user) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user) >> 1); }
bool HasOutput(void* user) { return (reinterpret_cast<uintptr_t>(user) & 1u) != 0; }

void SetRunning(ZorvHost* host, bool running) {
    const int32_t flags = ZorvA_Load(host->zvh_Flags);
    ZorvA_Store(host->zvh_Flags, running ? (flags | ZVHOST_RUNNING) : (flags & ~ZVHOST_RUNNING));
}

void PrintError(const char* format, PaError error) {
    std::printf(format, Pa_GetErrorText(error));
    std::fflush(stdout);
}

int32_t FailStart() {
    std::printf("ZVHost_Start failed!\n");
    std::fflush(stdout);
    ZVHost_Stop();
    return ZORV_ERR_HOST_INIT;
}

// Back. The count is raised before the gate is read, and the stop closes
// the gate before it reads the count (both sequentially consistent): either
// this callback sees the gate closed, or the stop sees it inside and waits.
int StreamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                   PaStreamCallbackFlags /*status*/, void* user) {
    gInCallback.fetch_add(1, std::memory_order_seq_cst);
    if (gLiveStream.load(std::memory_order_seq_cst) == IdOf(user)) {
        ZVHost_Callback(input, output, frames, time != nullptr ? time->outputBufferDacTime : 0.0, nullptr);
    } else if (output != nullptr && HasOutput(user)) {
        std::memset(output, 0, frames * 2 * sizeof(int16_t));  // a stream given up: silence
    }
    gInCallback.fetch_sub(1, std::memory_order_seq_cst);
    return paContinue;
}

// The library's thread, when a stream ends (the library stopped it).
void StreamFinished(void* user) { gFinishedStream.store(IdOf(user), std::memory_order_release); }

// Closes the gate and waits for the callback in progress, which never waits
// for anything and so ends within its ticks' compute.
void CloseGate() {
    gLiveStream.store(0, std::memory_order_seq_cst);
    while (gInCallback.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

// Closes a stream in a thread of its own and waits for it up to the bound:
// true when it closed in time. A close left behind finishes on its own.
bool CloseWithin(PaStream* stream, int32_t milliseconds) {
    // Shared by this thread and the closer; the last of the two to let go
    // deletes it.
    struct Closing {
        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
        PaError result = paNoError;
        std::atomic<int32_t> holders{2};
        void Release() {
            if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
        }
    };
    auto* closing = new Closing();
    std::thread([stream, closing] {
        const PaError result = Pa_CloseStream(stream);  // stops the stream first
        {
            std::lock_guard<std::mutex> lock(closing->mutex);
            closing->closed = true;
            closing->result = result;
            closing->done.notify_all();
        }
        closing->Release();
    }).detach();
    bool closed = false;
    PaError result = paNoError;
    {
        std::unique_lock<std::mutex> lock(closing->mutex);
        closed = closing->done.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return closing->closed; });
        result = closing->result;
    }
    closing->Release();
    if (closed && result != paNoError) PrintError("Pa_CloseStream error: %s\n", result);
    return closed;
}

// The default device's low latency as a whole number of 512-frame buffers.
int MinimumBuffers(PaDeviceIndex device, bool output, double rate) {
    const PaDeviceInfo* info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
    if (info == nullptr) return kMinimumBuffers;
    const double latency = output ? info->defaultLowOutputLatency : info->defaultLowInputLatency;
    const double buffers = std::ceil(latency * rate / static_cast<double>(kFramesPerBuffer));
    return buffers > kMinimumBuffers ? static_cast<int>(buffers) : kMinimumBuffers;
}

// Parameters of one direction, or none for 0 channels. A missing device is
// reported as the library would report an invalid one.
PaError Parameters(int channels, PaDeviceIndex device, double latency, PaStreamParameters* parameters,
                   PaStreamParameters** used) {
    *used = nullptr;
    if (channels == 0) return paNoError;
    if (device == paNoDevice) return paInvalidDevice;
    parameters->device = device;
    parameters->channelCount = channels;
    parameters->sampleFormat = paInt16;
    parameters->suggestedLatency = latency;
    parameters->hostApiSpecificStreamInfo = nullptr;
    *used = parameters;
    return paNoError;
}

// The default devices of one host API.
struct Devices {
    PaDeviceIndex input;
    PaDeviceIndex output;
};

Devices DefaultsOf(PaHostApiIndex api) {
    const PaHostApiInfo* info = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
    if (info == nullptr) return {paNoDevice, paNoDevice};
    return {info->defaultInputDevice, info->defaultOutputDevice};
}

// The host API that ZORV_HOST_API names, paHostApiNotFound for a name the
// library does not offer here, or -1 when the variable is unset or empty.
PaHostApiIndex NamedHostApi() {
    const char* name = std::getenv("ZORV_HOST_API");
    if (name == nullptr || name[0] == '\0') return -1;
    static constexpr struct {
        const char* name;
        PaHostApiTypeId type;
    } kNames[] = {{"alsa", paALSA}, {"jack", paJACK}, {"oss", paOSS}};
    for (const auto& known : kNames) {
        if (strcasecmp(name, known.name) == 0) {
            const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(known.type);
            return api >= 0 ? api : paHostApiNotFound;
        }
    }
    return paHostApiNotFound;
}

// JACK's host API exists only while its client reached a server, and then
// has the server's ports as its default devices.
PaHostApiIndex RunningJack() {
    const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    return api >= 0 && DefaultsOf(api).output != paNoDevice ? api : -1;
}

int StreamBuffers(Devices devices, int outputChannels, double rate) {
    return outputChannels > 0 ? MinimumBuffers(devices.output, true, rate) : MinimumBuffers(devices.input, false, rate);
}

void PrintLatency(int buffers, double rate) {
    // Printed without a flush.
    std::printf("Zorv: Latency = framesPerBuffer * numberOfBuffers =\n     %d * %d = %d frames = %d msecs.\n",
                static_cast<int>(kFramesPerBuffer), buffers, static_cast<int>(kFramesPerBuffer) * buffers,
                static_cast<int>(kFramesPerBuffer * static_cast<unsigned long>(buffers) * 1000 / rate));
}

// When to print the latency line at trace level 1 or above: before the open,
// or, for an attempt that may give way to another, only once it succeeded.
enum class Latency { kNone, kBefore, kOnSuccess };

PaError Open(void* user, Devices devices, int inputChannels, int outputChannels, double rate, Latency print,
             PaStream** stream) {
    const int buffers = StreamBuffers(devices, outputChannels, rate);
    if (print == Latency::kBefore) PrintLatency(buffers, rate);
    const double latency = static_cast<double>(kFramesPerBuffer) * buffers / rate;
    PaStreamParameters input{}, output{};
    PaStreamParameters* inputUsed = nullptr;
    PaStreamParameters* outputUsed = nullptr;
    PaError error = Parameters(inputChannels, devices.input, latency, &input, &inputUsed);
    if (error == paNoError) error = Parameters(outputChannels, devices.output, latency, &output, &outputUsed);
    if (error != paNoError) return error;
    error = Pa_OpenStream(stream, inputUsed, outputUsed, rate, kFramesPerBuffer, paClipOff, &StreamCallback, user);
    if (error == paNoError && print == Latency::kOnSuccess) PrintLatency(buffers, rate);
    return error;
}

// The device pairs a start tries, in order: those of the host API that
// ZORV_HOST_API names; or, while a JACK server answers, JACK's and then the
// default host API's (a server that refuses the stream, with another frame
// rate or no capture ports, leaves the default to try); or the default's.
// None, with the error, for a name the library does not offer.
struct Candidates {
    Devices devices[2];
    int count = 0;
    PaError error = paNoError;
};

Candidates StartCandidates() {
    Candidates c;
    const PaHostApiIndex named = NamedHostApi();
    if (named < -1) {
        c.error = named;
        return c;
    }
    if (named >= 0) {
        c.devices[c.count++] = DefaultsOf(named);
        return c;
    }
    const PaHostApiIndex jack = RunningJack();
    if (jack >= 0) c.devices[c.count++] = DefaultsOf(jack);
    c.devices[c.count++] = Devices{Pa_GetDefaultInputDevice(), Pa_GetDefaultOutputDevice()};
    return c;
}

int32_t OpenAndStart(ZorvHost* host, int inputChannels, int outputChannels, double rate) {
    const bool trace = static_cast<uint32_t>(ZorvA_LoadRelaxed(gZorvFront.zvf_Trace)) != 0;
    const Candidates candidates = StartCandidates();
    const uint32_t id = ++gLastStream == 0 ? ++gLastStream : gLastStream;
    void* user = UserData(id, outputChannels > 0);
    PaStream* stream = nullptr;
    PaError error = candidates.error;
    for (int i = 0; i < candidates.count; ++i) {
        // An attempt that may give way to another prints the latency only
        // once it succeeded.
        const bool last = i == candidates.count - 1;
        const Latency print = !trace ? Latency::kNone : last ? Latency::kBefore : Latency::kOnSuccess;
        error = Open(user, candidates.devices[i], inputChannels, outputChannels, rate, print, &stream);
        if (error == paNoError) break;
    }
    if (error != paNoError) {
        PrintError("Pa_OpenStream error: %s\n", error);
        return FailStart();
    }
    Pa_SetStreamFinishedCallback(stream, &StreamFinished);
    ZVHost_WatchFrom(host, rate);
    error = Pa_StartStream(stream);
    if (error != paNoError) {
        PrintError("Pa_StartStream error: %s\n", error);
        Pa_CloseStream(stream);
        return FailStart();
    }
    // Callbacks before the gate opens write silence and compute nothing.
    // Running is set first, so that no post drains the FIFO itself once a
    // callback may be draining it.
    ZorvA_Store(host->zvh_Stream, static_cast<void*>(stream));
    SetRunning(host, true);
    gLiveStream.store(id, std::memory_order_seq_cst);
    return 0;
}
}  // namespace

int32_t ZVHost_Start(int32_t flags, double rate) {
    ZorvHost* host = ZorvA_Load(gZorvHost);
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    const int inputChannels = (flags & ZORV_START_INPUT_FLAG) != 0 ? 2 : 0;
    const int outputChannels = (flags & ZORV_START_NO_OUTPUT_FLAG) != 0 ? 0 : 2;
    if ((flags & ZORV_START_NRT_FLAG) != 0) {
        SetRunning(host, true);
        return 0;
    }
    // The library is initialised only for a real-time stream: it enumerates
    // devices, which costs time a non-real-time render should not pay.
    ZVHostQuiet quiet;
    if (gLibrary == Library::kClosed) {
        ZVHost_NameClient();
        const PaError initialized = Pa_Initialize();
        if (initialized != paNoError) {
            PrintError("Pa_OpenStream error: %s\n", initialized);
            std::printf("ZVHost_Start failed!\n");
            std::fflush(stdout);
            return ZORV_ERR_HOST_INIT;
        }
        gLibrary = Library::kOpen;
    }
    return OpenAndStart(host, inputChannels, outputChannels, rate);
}

int32_t ZVHost_Stop() {
    ZorvHost* host = ZorvA_Load(gZorvHost);
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    std::optional<ZVHostQuiet> quiet;  // only where the audio library has work to do
    if (ZorvA_Load(host->zvh_Stream) != nullptr || gLibrary == Library::kOpen) quiet.emplace();
    if (auto* stream = static_cast<PaStream*>(ZorvA_Load(host->zvh_Stream))) {
        // Lost now: ended, or stalled. A stall that has passed leaves the
        // server alive, and the library can be terminated as usual.
        const bool lost = ZVHost_CheckStream() != 0;
        const bool ended = ZVHost_StreamEnded() != 0;
        CloseGate();  // from here on no callback of this stream computes
        ZorvA_Store(host->zvh_Stream, static_cast<void*>(nullptr));  // new queries see no stream
        while (host->zvh_UsageReaders.load(std::memory_order_acquire) != 0) std::this_thread::yield();
        // An ended stream is left as it is: closing it waits for a server
        // that is gone.
        const bool closed = !ended && CloseWithin(stream, host->zvh_StallMilliseconds);
        if (lost || !closed) gLibrary = Library::kKept;
    }
    SetRunning(host, false);
    if (gLibrary == Library::kOpen) {
        gLibrary = Library::kClosed;
        Pa_Terminate();
    }
    return 0;
}

int32_t ZVHost_StreamEnded() {
    ZorvHost* host = ZorvA_Load(gZorvHost);
    if (host == nullptr || ZorvA_Load(host->zvh_Stream) == nullptr) return 0;
    const uint32_t live = gLiveStream.load(std::memory_order_acquire);
    if (live != 0 && gFinishedStream.load(std::memory_order_acquire) == live) return 1;
    host->zvh_UsageReaders.fetch_add(1, std::memory_order_acq_rel);
    int32_t ended = 0;
    if (auto* stream = static_cast<PaStream*>(ZorvA_Load(host->zvh_Stream))) ended = Pa_IsStreamActive(stream) == 1 ? 0 : 1;
    host->zvh_UsageReaders.fetch_sub(1, std::memory_order_acq_rel);
    return ended;
}

int32_t ZVHost_HasDevices(int32_t flags) {
    if ((flags & ZORV_START_NRT_FLAG) != 0) return 1;
    const bool input = (flags & ZORV_START_INPUT_FLAG) != 0;
    const bool output = (flags & ZORV_START_NO_OUTPUT_FLAG) == 0;
    ZVHostQuiet quiet;
    // The library counts its initialisations: a stream already open stays so.
    ZVHost_NameClient();
    if (Pa_Initialize() != paNoError) return 0;
    const auto usable = [&](Devices devices) {
        return (!input || devices.input != paNoDevice) && (!output || devices.output != paNoDevice);
    };
    const Candidates candidates = StartCandidates();
    bool found = false;
    for (int i = 0; i < candidates.count; ++i) found = found || usable(candidates.devices[i]);
    Pa_Terminate();
    return found ? 1 : 0;
}

extern "C" double Zorv_GetUsage(void) {
    ZorvHost* host = ZorvA_Load(gZorvHost);
    if (host == nullptr) return 0.0;
    // Without a stream (non-real-time mode, or stopped) there is no load and
    // nothing to guard: the tick reads this before every block, so it stays
    // free of locked operations. A stream seen here is read again below,
    // under the reader count, before it is used.
    if (ZorvA_Load(host->zvh_Stream) == nullptr) return 0.0;
    host->zvh_UsageReaders.fetch_add(1, std::memory_order_acq_rel);
    double load = 0.0;
    if (auto* stream = static_cast<PaStream*>(ZorvA_Load(host->zvh_Stream))) load = Pa_GetStreamCpuLoad(stream);
    host->zvh_UsageReaders.fetch_sub(1, std::memory_order_acq_rel);
    return load;
}

extern "C" int32_t Zorv_HasAudioDevices(int32_t flags) {
    // The host mutex keeps the probe from meeting another caller's start or stop.
    ZorvCallFrame frame{ZorvCallFrame::NoCollect{}};
    if (!frame.entered()) return frame.status();
    return ZVHost_HasDevices(flags);
}
