// Call-to-graph latency on a JACK server: the time from a call that starts a
// unit at the current tick to the moment a JACK client of the same server
// sees the unit's output at its input port. Not a Google Benchmark: it needs
// a running server (bench/jack_latency.sh starts a dummy one and runs this
// program once on each path, JACK's host API and ALSA's jack plugin).
//
// A MathAdd unit holds 0.5 at its output all the time; the line output is
// started at the current tick, the probe client's process callback notes
// the first period whose samples are no longer silent, and the line output
// is stopped again until the probe hears silence. Trials are spaced by
// pauses that are not a multiple of the period, so they meet the cycle at
// different phases.
//
//   zorv_jack_latency [trials (40)]
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zorv.h"

namespace {
using Clock = std::chrono::steady_clock;

// Written by the process callback, read by the main thread.
std::atomic<bool> gHeard{false};
std::atomic<int64_t> gHeardAt{0};  // nanoseconds of Clock when first heard
jack_port_t* gInput = nullptr;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int Process(jack_nframes_t frames, void*) {
    const auto* in = static_cast<const jack_default_audio_sample_t*>(jack_port_get_buffer(gInput, frames));
    bool loud = false;
    for (jack_nframes_t i = 0; i < frames && !loud; ++i) loud = std::fabs(in[i]) > 0.25f;
    if (loud && !gHeard.load(std::memory_order_relaxed)) gHeardAt.store(Now(), std::memory_order_relaxed);
    gHeard.store(loud, std::memory_order_release);
    return 0;
}

bool Ok(int32_t status, const char* what) {
    if (status >= 0) return true;
    std::fprintf(stderr, "%s failed: %d %s\n", what, status, Zorv_ErrorCodeToText(status));
    return false;
}

// The engine's first output port: any output port not of the server or the probe.
std::string EngineOutput(jack_client_t* client) {
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    std::string found;
    for (int i = 0; ports != nullptr && ports[i] != nullptr && found.empty(); ++i) {
        if (std::strncmp(ports[i], "system:", 7) != 0 && std::strncmp(ports[i], "zorv_probe:", 11) != 0) {
            found = ports[i];
        }
    }
    jack_free(ports);
    return found;
}

bool WaitFor(bool heard, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (gHeard.load(std::memory_order_acquire) != heard) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}
}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 40;
    jack_client_t* client = jack_client_open("zorv_probe", JackNoStartServer, nullptr);
    if (client == nullptr) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    gInput = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, &Process, nullptr);
    if (gInput == nullptr || jack_activate(client) != 0) return 1;

    if (!Ok(Zorv_StartEngine(0, 44100.0), "start")) return 1;
    const int32_t add = Zorv_CreateUnit(ZORV_UNIT_MATH_ADD, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    if (!Ok(add, "create add") || !Ok(out, "create line out")) return 1;
    Ok(Zorv_SetPort(add, ZORV_PORT_INPUT_A, 0, 0.5), "set");
    Ok(Zorv_ConnectUnits(add, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0), "connect");
    Ok(Zorv_ConnectUnits(add, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 1), "connect");
    Ok(Zorv_StartUnit(add), "start add");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string engine = EngineOutput(client);
    if (engine.empty() || jack_connect(client, engine.c_str(), jack_port_name(gInput)) != 0) {
        std::fprintf(stderr, "the engine's output port was not found\n");
        return 1;
    }

    std::vector<double> latencies;
    for (int trial = 0; trial < trials; ++trial) {
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + (trial * 7919) % 23000));
        const int64_t called = Now();
        Ok(Zorv_StartUnitAt(Zorv_GetTickCount(), out), "start line out");
        if (!WaitFor(true, 2.0)) {
            std::fprintf(stderr, "trial %d: nothing heard\n", trial);
            return 1;
        }
        latencies.push_back(static_cast<double>(gHeardAt.load(std::memory_order_relaxed) - called) / 1e6);
        Ok(Zorv_StopUnit(out), "stop line out");
        if (!WaitFor(false, 2.0)) {
            std::fprintf(stderr, "trial %d: no silence after the stop\n", trial);
            return 1;
        }
    }
    std::printf("%-34s %s: %d trials, ms min %.1f  median %.1f  p90 %.1f  max %.1f\n", engine.c_str(),
                jack_get_client_name(client), trials, Quantile(latencies, 0.0), Quantile(latencies, 0.5),
                Quantile(latencies, 0.9), Quantile(latencies, 1.0));
    Zorv_StopEngine();
    jack_client_close(client);
    return 0;
}
