// Real-time capacity: the largest number of voices the engine computes on a
// paced device while the audio library's load (Zorv_GetUsage) stays below
// 0.5. Not a Google Benchmark: it needs a running stream on a device that
// takes frames at the frame rate, such as the JACK dummy server that
// bench/realtime_capacity.sh starts (see bench/README.md).
//
// Voices are added in steps: doubling from 16 until the load reaches the
// limit, then halving the interval between the last count below and the
// first at or above it. At every step the load settles for a second, then
// five readings 0.1 s apart are taken and their median is compared.
//
// The engine holds at most 1024 tokens, so voices are built in groups: the
// units of up to 64 voices become the members of one circuit, and their own
// tokens are then deleted. A circuit computes its members one call each per
// block, as the run list would, and keeps them alive until it is deleted.
//
//   zorv_realtime_capacity [settle seconds (1.0)] [largest count tried (32768)]
//
// With --cpu it measures the cost of a voice instead: the process's CPU time
// (user and system, every thread) over a fixed span with no voices and with
// N voices (band-limited ones, or sine ones), the difference divided by N
// times the frames of the span. A peer engine on the same server is measured
// the same way (bench/realtime_cpu.sh), which a load reading of one engine
// cannot give.
//
//   zorv_realtime_capacity --cpu [voices (128)] [seconds (10)] [band|sine]
//
// With --sweep it measures that cost at 500, 1000, 2000, ... voices up to
// the most the engine holds below a load of the limit (bench/realtime_sweep.sh):
//
//   zorv_realtime_capacity --sweep [band|sine] [seconds a count (5)] [load limit (0.8)]
//
// With --sweep-nrt it measures the same costs in non-real-time mode, with no
// server (the ticks then run in this thread, as fast as they compute), at
// 500, 1000, 2000, ... voices up to the largest count given:
//
//   zorv_realtime_capacity --sweep-nrt [band|sine] [seconds a count (5)] [largest count (16000)]
//
// With --notes it measures what a patch that starts a note at every tick
// costs beside N voices that keep running: each tick starts one of 32 note
// voices (a circuit each) and stops the one started 16 ticks before, so the
// plan is made anew at every tick. It prints the CPU per voice-frame
// without and with the notes, and the difference per tick; "nrt" runs it in
// non-real-time mode, without a server:
//
//   zorv_realtime_capacity --notes [band|sine] [voices (2000)] [seconds (5)] [nrt]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "zorv.h"

namespace {
constexpr double kUsageLimit = 0.5;
constexpr int kVoicesPerGroup = 64;
constexpr int kReadings = 5;
constexpr int kFirstCount = 16;
// A group posts a few hundred commands and releases. Waiting two callbacks'
// worth of ticks after each lets the stream drain them: a poster that finds
// the 1024-entry queue full waits for one tick only, which on a device that
// computes 8 ticks per callback can end before any tick has drained it.
constexpr int32_t kTicksBetweenGroups = 16;

bool Ok(int32_t status, const char* what) {
    if (status >= 0) return true;
    std::fprintf(stderr, "%s failed: %d %s\n", what, status, Zorv_ErrorCodeToText(status));
    return false;
}

int32_t Unit(int32_t typeId) {
    const int32_t token = Zorv_CreateUnit(typeId, 0, 0);
    Ok(token, "Zorv_CreateUnit");
    return token;
}

bool ToLineOut(int32_t source, int32_t outputPort, int32_t out) {
    return Ok(Zorv_ConnectUnits(source, outputPort, 0, out, ZORV_PORT_INPUT, 0), "connect left") &&
           Ok(Zorv_ConnectUnits(source, outputPort, 0, out, ZORV_PORT_INPUT, 1), "connect right");
}

// A voice: its units, created stopped and wired, appended to `units`. The
// index spreads the pitches; the amplitudes keep the sum of many voices
// below full scale.
struct Chain {
    std::string name;
    std::function<bool(int index, std::vector<int32_t>* units)> build;
};

double Pitch(int index) { return 110.0 + (index % 997) * 1.7; }

bool BuildSineVoice(int index, std::vector<int32_t>* units) {
    const int32_t sine = Unit(ZORV_UNIT_WAVE_SINE);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    if (sine <= 0 || out <= 0) return false;
    units->insert(units->end(), {sine, out});
    return Ok(Zorv_SetPort(sine, ZORV_PORT_FREQUENCY, 0, Pitch(index)), "set frequency") &&
           Ok(Zorv_SetPort(sine, ZORV_PORT_AMPLITUDE, 0, 0.0001), "set amplitude") && ToLineOut(sine, ZORV_PORT_OUTPUT, out);
}

bool BuildFilteredVoice(int index, std::vector<int32_t>* units) {
    const int32_t saw = Unit(ZORV_UNIT_WAVE_BAND_SAWTOOTH);
    const int32_t filter = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    if (saw <= 0 || filter <= 0 || out <= 0) return false;
    units->insert(units->end(), {saw, filter, out});
    return Ok(Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, Pitch(index)), "set frequency") &&
           Ok(Zorv_SetPort(saw, ZORV_PORT_AMPLITUDE, 0, 0.0001), "set amplitude") &&
           Ok(Zorv_SetPort(filter, ZORV_PORT_FREQUENCY, 0, 1500.0), "set cutoff") &&
           Ok(Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0), "connect filter") &&
           ToLineOut(filter, ZORV_PORT_LOWPASS, out);
}

// Stands in for the filtered voice while the band-limited and filter kinds
// are not registered: a sawtooth scaled by a multiplier.
bool BuildScaledSawVoice(int index, std::vector<int32_t>* units) {
    const int32_t saw = Unit(ZORV_UNIT_WAVE_SAWTOOTH);
    const int32_t scale = Unit(ZORV_UNIT_MATH_MULTIPLY);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    if (saw <= 0 || scale <= 0 || out <= 0) return false;
    units->insert(units->end(), {saw, scale, out});
    return Ok(Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, Pitch(index)), "set frequency") &&
           Ok(Zorv_SetPort(scale, ZORV_PORT_INPUT_B, 0, 0.0001), "set gain") &&
           Ok(Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, scale, ZORV_PORT_INPUT_A, 0), "connect multiplier") &&
           ToLineOut(scale, ZORV_PORT_OUTPUT, out);
}

bool KindsRegistered(std::initializer_list<int32_t> typeIds) {
    for (int32_t typeId : typeIds) {
        const int32_t token = Zorv_CreateUnit(typeId, 0, 0);
        if (token <= 0) return false;
        Zorv_Delete(token);
    }
    return true;
}

// The running voices, in groups of one circuit each.
class VoiceBank {
public:
    explicit VoiceBank(const Chain& chain) : chain_(chain) {}
    ~VoiceBank() { Resize(0); }

    bool Resize(int count) {
        while (total_ > count) RemoveGroup();
        while (total_ < count) {
            if (!AddGroup(std::min(kVoicesPerGroup, count - total_))) return false;
        }
        return true;
    }

private:
    struct Group {
        int32_t circuit;
        int voices;
    };

    bool AddGroup(int voices) {
        std::vector<int32_t> units;
        for (int v = 0; v < voices; ++v) {
            if (!chain_.build(total_ + v, &units)) return false;
        }
        const int32_t circuit = Zorv_CreateCircuit(units.data(), static_cast<uint32_t>(units.size()), 0);
        if (!Ok(circuit, "Zorv_CreateCircuit")) return false;
        for (int32_t unit : units) Zorv_Delete(unit);  // the circuit keeps them
        if (!Ok(Zorv_StartUnit(circuit), "Zorv_StartUnit")) return false;
        groups_.push_back(Group{circuit, voices});
        total_ += voices;
        Zorv_SleepForTicks(kTicksBetweenGroups);
        return true;
    }

    void RemoveGroup() {
        Ok(Zorv_Delete(groups_.back().circuit), "Zorv_Delete");
        total_ -= groups_.back().voices;
        groups_.pop_back();
        Zorv_SleepForTicks(kTicksBetweenGroups);
    }

    const Chain& chain_;
    std::vector<Group> groups_;
    int total_ = 0;
};

struct Reading {
    double median, low, high;
};

Reading MeasureUsage(double settleSeconds) {
    const double tickRate = Zorv_GetTickRate();
    Zorv_SleepForTicks(static_cast<int32_t>(settleSeconds * tickRate));
    std::vector<double> usage;
    for (int r = 0; r < kReadings; ++r) {
        Zorv_SleepForTicks(static_cast<int32_t>(0.1 * tickRate));
        usage.push_back(Zorv_GetUsage());
    }
    std::sort(usage.begin(), usage.end());
    return Reading{usage[usage.size() / 2], usage.front(), usage.back()};
}

struct Capacity {
    int voices = 0;             // the largest count with a median load below the limit
    bool limitReached = false;  // false: even the largest count tried stayed below
    bool failed = false;        // a call failed while voices were built
};

Capacity FindCapacity(const Chain& chain, double settleSeconds, int largest) {
    std::printf("\n%s\n  %8s %8s %8s %8s\n", chain.name.c_str(), "voices", "median", "min", "max");
    VoiceBank bank(chain);
    Capacity result;
    auto below = [&](int count) {
        if (!bank.Resize(count)) {
            result.failed = true;
            return false;
        }
        const Reading reading = MeasureUsage(settleSeconds);
        std::printf("  %8d %8.3f %8.3f %8.3f\n", count, reading.median, reading.low, reading.high);
        std::fflush(stdout);
        return reading.median < kUsageLimit;
    };
    int good = 0;
    int bad = kFirstCount;
    while (bad <= largest && below(bad)) {
        good = bad;
        bad *= 2;
    }
    result.voices = good;
    if (result.failed || bad > largest) return result;
    result.limitReached = true;
    // Refine to about 2 % of the count.
    while (bad - good > std::max(1, good / 50)) {
        const int middle = good + (bad - good) / 2;
        if (below(middle)) {
            good = middle;
        } else {
            bad = middle;
        }
        if (result.failed) return result;
    }
    result.voices = good;
    return result;
}
}  // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// CPU seconds of the process while `seconds` of ticks pass.
double CpuOverSpan(double seconds) {
    Zorv_SleepForTicks(static_cast<int32_t>(Zorv_GetTickRate()));  // settle
    const double before = ProcessCpuSeconds();
    Zorv_SleepForTicks(static_cast<int32_t>(seconds * Zorv_GetTickRate()));
    return ProcessCpuSeconds() - before;
}

int MeasureCpu(int voices, double seconds, bool sine) {
    const Chain chain = sine ? Chain{"WaveSine -> LineOut", &BuildSineVoice}
                             : Chain{"WaveBandSawtooth -> FilterStateVariable (Lowpass) -> LineOut", &BuildFilteredVoice};
    const double idle = CpuOverSpan(seconds);
    VoiceBank bank(chain);
    if (!bank.Resize(voices)) return 1;
    const double busy = CpuOverSpan(seconds);
    const double frames = seconds * Zorv_GetFrameRate();
    std::printf("zorv %s: %d voices, %.1f s: CPU %.3f s idle, %.3f s with voices; %.2f ns per voice-frame\n",
                chain.name.c_str(), voices, seconds, idle, busy, (busy - idle) * 1e9 / (voices * frames));
    return 0;
}

// The cost of a voice from 500 voices up to the most the engine holds: at
// 500, 1000, 2000, ... voices (doubling while the load stays below `limit`,
// then the count halfway to the first one at or above it), the process's CPU
// time over a span less the idle span's, per voice-frame, and the load.
int SweepCost(bool sine, double seconds, double limit, int largest) {
    const Chain chain = sine ? Chain{"WaveSine -> LineOut", &BuildSineVoice}
                             : Chain{"WaveBandSawtooth -> FilterStateVariable (Lowpass) -> LineOut", &BuildFilteredVoice};
    const double idle = CpuOverSpan(seconds);
    const double frames = seconds * Zorv_GetFrameRate();
    std::printf("zorv %s: CPU per voice-frame from 500 voices to the most below a load of %.2f\n", chain.name.c_str(),
                limit);
    std::printf("idle: %.3f s of CPU in %.1f s\n  %8s %8s %12s %10s\n", idle, seconds, "voices", "load", "ns/voice-frame",
                "/ first");
    std::fflush(stdout);
    VoiceBank bank(chain);
    double first = 0.0, lowest = 1e30, highest = 0.0;
    int most = 0;
    auto measure = [&](int count) {
        if (!bank.Resize(count)) return -1.0;
        const double load = MeasureUsage(1.0).median;
        if (load >= limit) {
            std::printf("  %8d %8.3f %12s\n", count, load, "(over)");
            std::fflush(stdout);
            return load;
        }
        const double ns = (CpuOverSpan(seconds) - idle) * 1e9 / (count * frames);
        if (first == 0.0) first = ns;
        lowest = std::min(lowest, ns);
        highest = std::max(highest, ns);
        most = std::max(most, count);
        std::printf("  %8d %8.3f %12.3f %10.3f\n", count, load, ns, ns / first);
        std::fflush(stdout);
        return load;
    };
    int count = 500;
    double load = 0.0;
    while (count <= largest && (load = measure(count)) >= 0.0 && load < limit) count *= 2;
    if (load < 0.0) return 1;
    if (count > 500 && count <= largest) {
        measure(count * 3 / 4);  // between the last below and the first over
    } else if (count / 2 < largest && count > largest) {
        measure(largest);  // non-real-time: the largest asked for
    }
    if (most == 0) {
        std::printf("the load reached %.2f at 500 voices\n", limit);
        return 1;
    }
    std::printf("most held: %d voices; per-voice cost from %.3f to %.3f ns, highest / lowest %.3f\n", most, lowest,
                highest, highest / lowest);
    return 0;
}

// CPU seconds of the process while `seconds` of ticks pass, a note started
// and one stopped at every tick.
double CpuOverSpanWithNotes(double seconds, const std::vector<int32_t>& notes) {
    constexpr int32_t kAhead = 24;  // ticks posted ahead of the engine
    constexpr int32_t kLength = 16;  // ticks a note plays
    const int32_t count = static_cast<int32_t>(notes.size());
    int32_t next = Zorv_GetTickCount() + 2;
    auto post = [&](int32_t until) {
        for (; next < until; ++next) {
            Ok(Zorv_StartUnitAt(next, notes[static_cast<size_t>(next % count)]), "Zorv_StartUnitAt");
            Ok(Zorv_StopUnitAt(next, notes[static_cast<size_t>((next + count - kLength) % count)]), "Zorv_StopUnitAt");
        }
    };
    post(Zorv_GetTickCount() + kAhead);
    Zorv_SleepForTicks(static_cast<int32_t>(Zorv_GetTickRate()));  // settle
    const double before = ProcessCpuSeconds();
    const int32_t end = Zorv_GetTickCount() + static_cast<int32_t>(seconds * Zorv_GetTickRate());
    while (Zorv_GetTickCount() - end < 0) {
        post(Zorv_GetTickCount() + kAhead);
        Zorv_SleepForTicks(4);
    }
    const double spent = ProcessCpuSeconds() - before;
    for (int32_t note : notes) Zorv_StopUnit(note);
    return spent;
}

int MeasureNotes(bool sine, int voices, double seconds) {
    const Chain chain = sine ? Chain{"WaveSine -> LineOut", &BuildSineVoice}
                             : Chain{"WaveBandSawtooth -> FilterStateVariable (Lowpass) -> LineOut", &BuildFilteredVoice};
    const double idle = CpuOverSpan(seconds);
    VoiceBank bank(chain);
    if (!bank.Resize(voices)) return 1;
    std::vector<int32_t> notes;
    for (int n = 0; n < 32; ++n) {
        std::vector<int32_t> units;
        if (!chain.build(voices + n, &units)) return 1;
        const int32_t circuit = Zorv_CreateCircuit(units.data(), static_cast<uint32_t>(units.size()), 0);
        if (!Ok(circuit, "Zorv_CreateCircuit")) return 1;
        for (int32_t unit : units) Zorv_Delete(unit);
        notes.push_back(circuit);
    }
    const double frames = seconds * Zorv_GetFrameRate();
    const double ticks = seconds * Zorv_GetTickRate();
    const double still = CpuOverSpan(seconds) - idle;
    const double moving = CpuOverSpanWithNotes(seconds, notes) - idle;
    std::printf("zorv %s, %d voices (%d units): %.3f ns per voice-frame; with a note started and one stopped at every "
                "tick %.3f ns (%.3f); %.1f us more per tick\n",
                chain.name.c_str(), voices, voices * (sine ? 2 : 3), still * 1e9 / (voices * frames),
                moving * 1e9 / (voices * frames), moving / still, (moving - still) * 1e6 / ticks);
    for (int32_t note : notes) Zorv_Delete(note);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--notes") == 0) {
        const bool sine = argc > 2 && std::strcmp(argv[2], "sine") == 0;
        const int voices = argc > 3 ? std::atoi(argv[3]) : 2000;
        const double seconds = argc > 4 ? std::atof(argv[4]) : 5.0;
        const bool nrt = argc > 5 && std::strcmp(argv[5], "nrt") == 0;
        if (!Ok(Zorv_Initialize(), "Zorv_Initialize")) return 1;
        if (!Ok(Zorv_Start(nrt ? ZORV_START_NON_REAL_TIME : 0, 44100.0), "Zorv_Start")) {
            Zorv_Terminate();
            return 1;
        }
        const int failed = MeasureNotes(sine, voices, seconds);
        Zorv_Stop();
        return Zorv_Terminate() != 0 || failed != 0 ? 1 : 0;
    }
    const bool nrt = argc > 1 && std::strcmp(argv[1], "--sweep-nrt") == 0;
    if (argc > 1 && (std::strcmp(argv[1], "--sweep") == 0 || nrt)) {
        const bool sine = argc > 2 && std::strcmp(argv[2], "sine") == 0;
        const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
        const double limit = nrt ? 1.0 : argc > 4 ? std::atof(argv[4]) : 0.8;
        const int largest = nrt ? (argc > 4 ? std::atoi(argv[4]) : 16000) : 65536;
        if (!Ok(Zorv_Initialize(), "Zorv_Initialize")) return 1;
        if (!Ok(Zorv_Start(nrt ? ZORV_START_NON_REAL_TIME : 0, 44100.0),
                nrt ? "Zorv_Start" : "Zorv_Start (is the JACK dummy server running?)")) {
            Zorv_Terminate();
            return 1;
        }
        const int failed = SweepCost(sine, seconds, limit, largest);
        Zorv_Stop();
        return Zorv_Terminate() != 0 || failed != 0 ? 1 : 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--cpu") == 0) {
        const int voices = argc > 2 ? std::atoi(argv[2]) : 128;
        const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
        const bool sine = argc > 4 && std::strcmp(argv[4], "sine") == 0;
        if (!Ok(Zorv_Initialize(), "Zorv_Initialize")) return 1;
        if (!Ok(Zorv_Start(0, 44100.0), "Zorv_Start (is the JACK dummy server running?)")) {
            Zorv_Terminate();
            return 1;
        }
        const int failed = MeasureCpu(voices, seconds, sine);
        Zorv_Stop();
        return Zorv_Terminate() != 0 || failed != 0 ? 1 : 0;
    }
    const double settleSeconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int largest = argc > 2 ? std::atoi(argv[2]) : 32768;
    if (!Ok(Zorv_Initialize(), "Zorv_Initialize")) return 1;
    if (!Ok(Zorv_Start(0, 44100.0), "Zorv_Start (is the JACK dummy server running?)")) {
        Zorv_Terminate();
        return 1;
    }
    std::printf("Real-time capacity at %.0f frames/s; load limit %.2f; idle load %.3f\n", Zorv_GetFrameRate(),
                kUsageLimit, MeasureUsage(settleSeconds).median);

    const Chain sine{"(a) WaveSine -> LineOut", &BuildSineVoice};
    const bool filtered = KindsRegistered({ZORV_UNIT_WAVE_BAND_SAWTOOTH, ZORV_UNIT_FILTER_STATE_VARIABLE});
    const Chain band{filtered ? "(b) WaveBandSawtooth -> FilterStateVariable (Lowpass) -> LineOut"
                              : "(b) WaveSawtooth -> MathMultiply -> LineOut (band-limited and filter kinds "
                                "not registered)",
                     filtered ? &BuildFilteredVoice : &BuildScaledSawVoice};
    const Chain* chains[2] = {&sine, &band};
    Capacity results[2];
    for (int c = 0; c < 2; ++c) results[c] = FindCapacity(*chains[c], settleSeconds, largest);

    std::printf("\nLargest voice counts with Zorv_GetUsage below %.2f:\n", kUsageLimit);
    bool failed = false;
    for (int c = 0; c < 2; ++c) {
        failed = failed || results[c].failed;
        std::printf("  %-80s %s%d%s\n", chains[c]->name.c_str(), results[c].failed ? "failed after " : "",
                    results[c].voices, results[c].limitReached ? "" : " (the limit was not reached)");
    }
    Zorv_Stop();
    const int32_t live = Zorv_Terminate();
    if (live != 0) std::printf("Zorv_Terminate: %d allocations left live\n", live);
    return (failed || live != 0) ? 1 : 0;
}
